/*
 * Checks the per-pixel blending rules against values worked out by hand. The top byte of a pixel
 * is its transparency, 0 for opaque and 255 for invisible, and the colour bytes are already
 * multiplied by the opacity. Each rule is called through one common signature of destination,
 * light, unlit and lit pixel, so a single table can hold them all. The scaling that produces such
 * pixels and the division by 255 beneath the blending have tests of their own.
 */
#include "tarvine/glimmora/software/pixel_rules.hpp"

#include <gtest/gtest.h>

#include "tarvine/glimmora/software/row_ops.hpp"

namespace tarvine::glimmora::software_driver {
namespace {

using rule_fn = std::uint32_t (*)(std::uint32_t d, std::uint32_t l, std::uint32_t u,
                                  std::uint32_t s);

// The pixels stand in the order of the rule's parameters; a row gives 0 for an input that its rule
// does not use.
struct rule_case {
    const char* name;
    rule_fn rule;
    std::uint32_t destination, light, unlit, lit, expected;
};

TEST(PixelRules, WorkedValues) {
    using namespace rules;
    // Quotients by 255 are cut off, not rounded. In the first row the transparency is 0x85 = 133,
    // so red is 0x2e + 0x5f * 133 / 255 = 46 + 49 = 0x5f. In the first mix_copy row light 0x80
    // leaves the unlit red 0xff * 127 / 255 = 0x7f.
    const rule_case cases[] = {
        {"over", detail::apply<over>, 0x895fd7b3, 0, 0x852e7415, 0, 0x475fe472},
        {"over onto black", detail::apply<over>, 0x00000000, 0, 0x80402010, 0, 0x00402010},
        {"over invisible", detail::apply<over>, 0x12345678, 0, 0xff000000, 0, 0x12345678},
        {"over opaque", detail::apply<over>, 0x12345678, 0, 0x00abcdef, 0, 0x00abcdef},
        {"add", detail::apply<add>, 0x7ff01010, 0, 0x00202020, 0, 0x00ff3030},
        {"subtract", detail::apply<subtract>, 0x7f102030, 0, 0x00205010, 0, 0x00000020},
        {"mix_copy", detail::apply<mix_copy>, 0, 0x00804020, 0x00ff0000, 0x000000ff, 0x007f0020},
        {"mix_copy full light", detail::apply<mix_copy>, 0, 0x00ffffff, 0x01fe0000, 0x020000fd,
         0x020000fd},
        {"mix_copy no light", detail::apply<mix_copy>, 0, 0, 0x01fe0000, 0x020000fd, 0x01fe0000},
        {"mix_copy light with top byte", detail::apply<mix_copy>, 0, 0x80ffffff, 0x00ff0000,
         0x000000ff, 0x000000ff},
        {"mix_copy_keyed key", detail::apply<mix_copy_keyed>, 0x00123456, 0x00804020, 0xff000000,
         0x000000ff, 0x00123456},
        {"mix_over", detail::apply<mix_over>, 0x40808080, 0x00ff8000, 0x80400000, 0x80000040,
         0x20404040},
        {"mix_over invisible", detail::apply<mix_over>, 0x40808080, 0x00ff8000, 0xff000000,
         0x80000040, 0x40808080},
        {"lit_over", detail::apply<lit_over>, 0x40808080, 0x00808080, 0, 0x80404040, 0x20606060},
        {"lit_copy no light", detail::apply<lit_copy>, 0x00123456, 0, 0, 0x00abcdef, 0x00000000},
        {"lit_copy full light", detail::apply<lit_copy>, 0x00123456, 0x00ffffff, 0, 0x10abcdef,
         0x10abcdef},
        {"lit_add no light", detail::apply<lit_add>, 0x7f102030, 0, 0, 0x00ffffff, 0x00102030},
        {"light_max", detail::apply<light_max>, 0x00102030, 0, 0x00301020, 0, 0x00302030},
        {"light_store", detail::apply<light_store>, 0x00102030, 0, 0x7f301020, 0, 0x00301020},
        {"light_store_keyed key", detail::apply<light_store_keyed>, 0x00102030, 0, 0xff000000, 0,
         0x00102030},
        {"copy_keyed key", detail::apply<copy_keyed>, 0x00123456, 0, 0xff000000, 0, 0x00123456},
        {"copy_keyed", detail::apply<copy_keyed>, 0x00123456, 0, 0xff000001, 0, 0xff000001},
        // Pixels that break premultiplication saturate instead of carrying into the next byte.
        {"over saturates", detail::apply<over>, 0x00ffffff, 0, 0x80ffffff, 0, 0x00ffffff},
        {"mix_over saturates", detail::apply<mix_over>, 0x00ffffff, 0x00808080, 0x80ffffff,
         0x80ffffff, 0x00ffffff},
        {"lit_over saturates", detail::apply<lit_over>, 0x00ffffff, 0x00ffffff, 0, 0x10ffffff,
         0x00ffffff},
    };
    for (const rule_case& c : cases)
        EXPECT_EQ(c.rule(c.destination, c.light, c.unlit, c.lit), c.expected) << c.name;
}

// At alpha 128 an opaque pixel gets transparency 255 - 128 = 0x7f, and its bytes shrink alike:
// 0x80 * 128 / 255 = 0x40. Alpha 0 gives exactly the invisible pixel 0xff000000.
TEST(PixelRules, ScaleColor) {
    const struct {
        std::uint32_t pixel, alpha, expected;
    } cases[] = {
        {0x00ffffff, 128, 0x7f808080}, {0x00ff8040, 128, 0x7f804020}, {0xff000000, 17, 0xff000000},
        {0x80402010, 255, 0x80402010}, {0x00ffffff, 0, 0xff000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scale_color(c.pixel, c.alpha), c.expected) << std::hex << c.pixel;
}

TEST(PixelRules, DivisionBy255IsExact) {
    // The counter has 64 bits because a 32-bit one could not pass 0xffffffff and the loop would
    // never end.
    for (std::uint64_t x = 0; x <= 0xffffffffu; x += 0xfffu)
        ASSERT_EQ(div255(static_cast<std::uint32_t>(x)), x / 255) << x;
    // The steps of 0xfff stop at 0xffffff00, so the largest value is checked separately.
    EXPECT_EQ(div255(0xffffffffu), 0xffffffffu / 255);
}

}  // namespace
}  // namespace tarvine::glimmora::software_driver
