/*
 * Checks make_transformed_pixels, which copies a plane of pixels through a colour key: colour
 * transform, alpha, mirrors and quarter turn. The first test pins the arithmetic with hand-worked
 * pixels, the second pins where pixels move, and the third compares random planes with the
 * one-pixel functions transform_pixel and scale_color. Pixels hold premultiplied colour, and their
 * top byte is transparency: 0x00 is opaque and 0xff invisible.
 */
#include "tarvine/glimmora/software/transformed_pixels.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tarvine/glimmora/software/pixel_rules.hpp"

namespace tarvine::glimmora::software_driver {
namespace {

using plane = multi_array<unsigned int, 2>;

// Pixels run row by row from the top left. The assignment replaces the element vector as a whole,
// so the list must hold exactly width * height values.
plane make_plane(std::int32_t width, std::int32_t height, const std::vector<unsigned int>& pixels) {
    plane p(width, height);
    p.elements = pixels;
    return p;
}

// The twelve entries are three rows of four, one row for each resulting channel in the order red,
// green, blue. The fourth entry of a row is the offset, and 255 stands for a weight of one.
color_transform transformed_pixels_with_entries(std::array<std::int16_t, 12> entries) {
    color_transform t;
    t.entries = entries;
    return t;
}

color_key transformed_pixels_key_of(const color_transform& t, std::uint8_t alpha = 255) {
    color_key key;
    key.transform = t;
    key.alpha = alpha;
    return key;
}

TEST(TransformedPixels, ColorsAndAlpha) {
    const color_transform red_offset =
        transformed_pixels_with_entries({0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0});
    // 128 / 255 with the remainder dropped: 0xc0 becomes 192 * 128 / 255 = 96 = 0x60.
    const color_transform half =
        transformed_pixels_with_entries({128, 0, 0, 0, 0, 128, 0, 0, 0, 0, 128, 0});
    // A weight of two pushes sums past the opacity, where they are limited. In 0x80400000 red
    // doubles to 128, but the opacity is 255 - 128 = 127, so 0x7f results.
    const color_transform doubled_red =
        transformed_pixels_with_entries({510, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0});
    const color_transform negative =
        transformed_pixels_with_entries({-255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0});
    // The offset is scaled by the pixel's opacity: 0x80402010 has opacity 127, so red becomes 255
    // * 127 / 255 = 0x7f. Alpha comes after the transform and scales colour and opacity alike:
    // with alpha 128, 127 becomes 63 = 0x3f and the top byte 255 - 63 = 0xc0.
    const struct {
        const char* name;
        color_key key;
        unsigned int pixel, expected;
    } cases[] = {
        {"offset weighed by opacity", transformed_pixels_key_of(red_offset), 0x80402010,
         0x807f0000},
        {"offset of an opaque pixel", transformed_pixels_key_of(red_offset), 0x00123456,
         0x00ff0000},
        {"invisible stays invisible", transformed_pixels_key_of(red_offset), 0xff000000,
         0xff000000},
        {"offset and alpha", transformed_pixels_key_of(red_offset, 128), 0x80402010, 0xc03f0000},
        {"alpha alone", transformed_pixels_key_of({}, 128), 0x00ff8040, 0x7f804020},
        {"half weights", transformed_pixels_key_of(half), 0x40c06020, 0x40603010},
        // Quotients above the opacity stay in their byte: no carry into the top byte.
        {"large sum, opaque", transformed_pixels_key_of(doubled_red), 0x00800000, 0x00ff0000},
        {"large sum, translucent", transformed_pixels_key_of(doubled_red), 0x80400000, 0x807f0000},
        {"negative sum", transformed_pixels_key_of(negative), 0x00804020, 0x00004020},
    };
    for (const auto& c : cases) {
        // The pixel both alone (one at a time) and among others (four at a time).
        const plane one = make_transformed_pixels(make_plane(1, 1, {c.pixel}), c.key);
        EXPECT_EQ(one.elements[0], c.expected) << c.name;
        // Five is the smallest count that gives a group of four and one pixel left over.
        const plane five =
            make_transformed_pixels(make_plane(5, 1, std::vector(5, c.pixel)), c.key);
        EXPECT_EQ(five.elements, std::vector<unsigned int>(5, c.expected)) << c.name;
    }
}

TEST(TransformedPixels, MirrorsAndQuarterTurn) {
    color_key mirror_x, mirror_y, turn, all;
    mirror_x.mirror_x = 1;
    mirror_y.mirror_y = 1;
    // A quarter turn goes clockwise and exchanges width and height: the rows 1 2 and 3 4 become 3
    // 1 and 4 2.
    turn.swap_xy = 1;
    // Both mirrors together are a half turn, so adding the clockwise quarter gives a
    // counterclockwise quarter turn.
    all.mirror_x = all.mirror_y = all.swap_xy = 1;
    const struct {
        const char* name;
        plane source;
        color_key key;
        plane expected;
    } cases[] = {
        {"mirror row", make_plane(3, 1, {1, 2, 3}), mirror_x, make_plane(3, 1, {3, 2, 1})},
        {"mirror rows", make_plane(2, 2, {1, 2, 3, 4}), mirror_x, make_plane(2, 2, {2, 1, 4, 3})},
        {"mirror columns", make_plane(2, 3, {1, 2, 3, 4, 5, 6}), mirror_y,
         make_plane(2, 3, {5, 6, 3, 4, 1, 2})},
        {"turn square", make_plane(2, 2, {1, 2, 3, 4}), turn, make_plane(2, 2, {3, 1, 4, 2})},
        {"turn row", make_plane(2, 1, {1, 2}), turn, make_plane(1, 2, {1, 2})},
        {"all three", make_plane(3, 2, {1, 2, 3, 4, 5, 6}), all,
         make_plane(2, 3, {3, 6, 2, 5, 1, 4})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(make_transformed_pixels(c.source, c.key), c.expected) << c.name;

    // A plane whose bounds do not start at (0, 0) mirrors within its bounds and keeps them.
    plane offset(2, 1);
    // Bounds are x0, y0, x1, y1 with the ends excluded: three pixels at x 5 to 7 in row 7.
    // Mirroring takes x to x0 + x1 - 1 - x, so 5 lands on 7.
    offset.resize(5, 7, 8, 8);
    offset(5, 7) = 1;
    offset(6, 7) = 2;
    offset(7, 7) = 3;
    const plane mirrored = make_transformed_pixels(offset, mirror_x);
    EXPECT_EQ(mirrored.x0, 5);
    EXPECT_EQ(mirrored(5, 7), 3u);
    EXPECT_EQ(mirrored(7, 7), 1u);
}

// The four-at-a-time loops give each element what one at a time gives it, for any transform.
TEST(TransformedPixels, FourAtATimeEqualsOneAtATime) {
    std::mt19937 rng(102);
    for (int round = 0; round < 400; ++round) {
        // Odd rounds take any 16-bit entries, to reach extreme sums; even rounds stay within -100
        // to 499, near ordinary weights.
        std::array<std::int16_t, 12> entries;
        for (std::int16_t& e : entries)
            e = static_cast<std::int16_t>(round % 2 ? rng() : rng() % 600 - 100);
        const color_key key = transformed_pixels_key_of(transformed_pixels_with_entries(entries),
                                                        static_cast<std::uint8_t>(rng()));
        // Lengths 0 to 67 cover the empty plane and each remainder after groups of four.
        const std::int32_t n = static_cast<std::int32_t>(rng() % 68);
        std::vector<unsigned int> pixels(n);
        // About a quarter of the pixels are forced invisible. The others are arbitrary words, so
        // their channels may exceed their opacity.
        for (unsigned int& p : pixels)
            p = rng() % 4 == 0 ? 0xff000000 : rng();
        const plane copy = make_transformed_pixels(make_plane(n, 1, pixels), key);
        for (std::int32_t i = 0; i < n; ++i)
            ASSERT_EQ(copy.elements[i],
                      scale_color(detail::transform_pixel(pixels[i], key.transform), key.alpha))
                << "round " << round << " pixel " << std::hex << pixels[i];
    }
}

}  // namespace
}  // namespace tarvine::glimmora::software_driver
