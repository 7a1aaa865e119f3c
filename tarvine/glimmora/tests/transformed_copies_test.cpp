#include "tarvine/glimmora/transformed_copies.hpp"

#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/bitmap_data.hpp"
#include "tarvine/glimmora/software/transformed_pixels.hpp"
#include "tarvine/glimmora/tests/bitmap_test_support.hpp"

namespace tarvine::glimmora {
namespace {

using testing::bitmap_of;

color_key alpha_key(std::uint8_t alpha) {
    color_key key;
    key.alpha = alpha;
    return key;
}

// Sets the budget of all copies for one test and restores it.
class TransformedCopies : public ::testing::Test {
protected:
    void TearDown() override { transformed_copies::set_budget(saved_budget_); }

private:
    std::uint64_t saved_budget_ = transformed_copies::budget();
};

TEST_F(TransformedCopies, TheDefaultKeyGivesTheOwnPlaneAndEqualKeysOneCopy) {
    EXPECT_EQ(transformed_copies::budget(), std::uint64_t{64} << 20);
    bitmap b(2, 2);
    bitmap_data& data = b.data();
    const auto& own = data.transformed_pixels(color_key());
    EXPECT_EQ(&own, &data.pixels());
    EXPECT_EQ(own.elements, std::vector<std::uint32_t>(4, 0xff000000));
    EXPECT_EQ(data.copies().size(), 0u);

    b = bitmap_of(2, 1, {0x00ff8040, 0x80402010});
    bitmap_data& written = b.data();
    const std::uint64_t before = transformed_copies::total_bytes();
    const auto& half = written.transformed_pixels(alpha_key(128));
    EXPECT_EQ(half, software_driver::make_transformed_pixels(written.pixels(), alpha_key(128)));
    EXPECT_EQ(half.elements, (std::vector<std::uint32_t>{0x7f804020, 0xc0201008}));
    EXPECT_EQ(&written.transformed_pixels(alpha_key(128)), &half);
    const auto both = written.transformed_pixels(alpha_key(128), alpha_key(128));
    EXPECT_EQ(both[0], &half);
    EXPECT_EQ(both[1], &half);
    const auto mixed = written.transformed_pixels(color_key(), alpha_key(128));
    EXPECT_EQ(mixed[0], &written.pixels());
    EXPECT_EQ(mixed[1], &half);
    EXPECT_EQ(written.copies().size(), 1u);
    EXPECT_EQ(written.copies().bytes(), 8u);
    EXPECT_EQ(transformed_copies::total_bytes(), before + 8);

    // Any write through a bitmap empties the cache.
    b.row(0);
    EXPECT_EQ(b.data().copies().size(), 0u);
    EXPECT_EQ(transformed_copies::total_bytes(), before);

    // Nothing to copy in a bitmap without pixels.
    bitmap empty;
    EXPECT_EQ(&empty.data().transformed_pixels(alpha_key(3)), &empty.data().pixels());
    EXPECT_EQ(empty.data().copies().size(), 0u);
}

TEST_F(TransformedCopies, TheLeastRecentlyUsedCopyMakesRoom) {
    // Room for two copies of 2 x 2 pixels.
    transformed_copies::set_budget(transformed_copies::total_bytes() + 32);
    bitmap a(2, 2), b(2, 2), c(2, 2);
    a.data().transformed_pixels(alpha_key(1));
    b.data().transformed_pixels(alpha_key(1));
    a.data().transformed_pixels(alpha_key(1));  // a is now the more recent
    c.data().transformed_pixels(alpha_key(1));
    EXPECT_EQ(a.data().copies().size(), 1u);
    EXPECT_EQ(b.data().copies().size(), 0u);
    EXPECT_EQ(c.data().copies().size(), 1u);
}

TEST_F(TransformedCopies, BothKeysOfADrawStayTogether) {
    // Room for one copy only: the second key of a draw must not drop the first.
    transformed_copies::set_budget(transformed_copies::total_bytes() + 16);
    bitmap b = bitmap_of(2, 2, {0x00ff8040, 0x00804020, 0x80402010, 0xff000000});
    bitmap_data& data = b.data();
    const auto* first = &data.transformed_pixels(alpha_key(100));
    const auto both = data.transformed_pixels(alpha_key(100), alpha_key(200));
    EXPECT_EQ(both[0], first);
    EXPECT_EQ(*both[0], software_driver::make_transformed_pixels(data.pixels(), alpha_key(100)));
    EXPECT_EQ(*both[1], software_driver::make_transformed_pixels(data.pixels(), alpha_key(200)));
    EXPECT_EQ(data.copies().size(), 2u);

    // The next request makes room again.
    bitmap other(2, 2);
    other.data().transformed_pixels(alpha_key(7));
    EXPECT_EQ(data.copies().size(), 0u);
    EXPECT_EQ(other.data().copies().size(), 1u);
}

// A fade draws a picture at 256 alphas, each a new copy. Under the budget the cache stays
// bounded, and every picture is the one drawn from a bitmap that had no copies.
TEST_F(TransformedCopies, AFadeStaysWithinTheBudget) {
    constexpr std::int32_t width = 640, height = 480;
    const std::uint64_t budget = std::uint64_t{8} << 20;
    transformed_copies::set_budget(budget);
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i % 7 == 0   ? 0xff000000u
                    : i % 5 == 0 ? 0x40302010u
                                 : static_cast<std::uint32_t>(i) & 0x00ffffffu;
    const bitmap picture = bitmap_of(width, height, pixels);
    const bitmap uncached = bitmap_of(width, height, pixels);
    bitmap cached_draw(width, height), uncached_draw(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        *cached_draw.light({y, y}) = *uncached_draw.light({y, y}) = 0x00808080;

    render_state state;
    const rect<int> all{0, 0, width, height};
    for (int alpha = 0; alpha < 256; ++alpha) {
        state.alpha = static_cast<std::uint8_t>(alpha);
        cached_draw.fill(0x00204060);
        uncached_draw.fill(0x00204060);
        cached_draw.draw(picture, all, all, state);
        uncached.data().release_native();
        uncached_draw.draw(uncached, all, all, state);
        ASSERT_LE(transformed_copies::total_bytes(), budget) << alpha;
        ASSERT_EQ(cached_draw.data().pixels(), uncached_draw.data().pixels()) << alpha;
    }
}

// A key comes back when it was asked about before, among the last 64 keys asked about, or has
// its copy; a write forgets them all.
TEST_F(TransformedCopies, RemembersTheKeysAskedAbout) {
    bitmap b = bitmap_of(2, 1, {0x00ff8040, 0x80402010});
    bitmap_data& data = b.data();
    EXPECT_FALSE(data.asked_before(alpha_key(1)));
    EXPECT_TRUE(data.asked_before(alpha_key(1)));
    for (int a = 2; a <= 64; ++a)
        EXPECT_FALSE(data.asked_before(alpha_key(static_cast<std::uint8_t>(a))));
    EXPECT_TRUE(data.asked_before(alpha_key(1)));
    EXPECT_FALSE(data.asked_before(alpha_key(65)));  // in the place of the oldest, key 1
    EXPECT_FALSE(data.asked_before(alpha_key(1)));
    data.transformed_pixels(alpha_key(200));
    EXPECT_TRUE(data.asked_before(alpha_key(200)));

    b.row(0);
    bitmap_data& written = b.data();
    EXPECT_FALSE(written.asked_before(alpha_key(65)));
    EXPECT_FALSE(written.asked_before(alpha_key(200)));
}

}  // namespace
}  // namespace tarvine::glimmora
