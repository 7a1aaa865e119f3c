/*
 * Pins down the palette's default table, its construction from 256 values and its copy-on-write
 * sharing, which shows in whether two palettes give the same table address.
 */
#include "tarvine/glimmora/palette.hpp"

#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

namespace tarvine::glimmora {
namespace {

TEST(Palette, DefaultIsAnOpaqueGreyRamp) {
    const palette p;
    const struct {
        int index;
        std::uint32_t value;
    } cases[] = {{0, 0x00000000}, {1, 0x00010101}, {128, 0x00808080}, {255, 0x00ffffff}};
    // Entry i has i in each colour byte and 0 in the top byte: 128 is 0x80, thus 0x00808080.
    for (const auto& c : cases)
        EXPECT_EQ(p[c.index], c.value) << c.index;
}

TEST(Palette, FromValues) {
    std::uint32_t values[256];
    for (std::uint32_t i = 0; i < 256; ++i)
        values[i] = 0xff000000u | (i << 8);
    const palette p(values);
    values[7] = 0;  // the palette holds its own copy
    EXPECT_EQ(p[7], 0xff000700u);
    EXPECT_EQ(p[255], 0xff00ff00u);
}

TEST(Palette, WritesCopyASharedTableOnly) {
    palette a;
    // Read through const access: non-const indexing of a shared table copies it, as b[5] does
    // below.
    const std::uint32_t* shared = &std::as_const(a)[0];
    palette b = a;
    EXPECT_EQ(&std::as_const(b)[0], shared);

    b[5] = 0x00ff0000;
    EXPECT_EQ(std::as_const(a)[5], 0x00050505u);
    EXPECT_EQ(std::as_const(b)[5], 0x00ff0000u);
    EXPECT_NE(&std::as_const(b)[0], shared);
    EXPECT_EQ(std::as_const(b)[6], 0x00060606u);

    // `a` holds its table alone now: written in place.
    a[5] = 1;
    EXPECT_EQ(&std::as_const(a)[0], shared);
    EXPECT_EQ(std::as_const(a)[5], 1u);

    palette c;
    c = a;
    const palette& same = c;
    // Self-assignment must neither drop nor copy the table.
    c = same;
    EXPECT_EQ(&std::as_const(c)[0], shared);
    c.make_unique();
    EXPECT_NE(&std::as_const(c)[0], shared);
    EXPECT_EQ(std::as_const(c)[5], 1u);
}

}  // namespace
}  // namespace tarvine::glimmora
