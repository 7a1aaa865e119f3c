#include "tarvine/glimmora/software/row_tint.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tarvine/glimmora/software/pixel_rules.hpp"
#include "tarvine/glimmora/software/polygon.hpp"
#include "tarvine/glimmora/software/tests/draw_fixture.hpp"
#include "tarvine/glimmora/software/transformed_pixels.hpp"

namespace tarvine::glimmora::software_driver {
namespace {

using namespace testing;
using u32 = std::uint32_t;
using plane = multi_array<unsigned int, 2>;

color_transform with_entries(std::array<std::int16_t, 12> entries) {
    color_transform t;
    t.entries = entries;
    return t;
}

color_key key_of(const color_transform& t, std::uint8_t alpha) {
    color_key key;
    key.transform = t;
    key.alpha = alpha;
    return key;
}

TEST(RowTint, OnlyPlainWeightsBecomeTints) {
    const color_transform weights = make_color_transform(0x00ff8000, 0, 0);
    color_key mirrored = key_of(weights, 255);
    mirrored.mirror_x = 1;
    const struct {
        const char* name;
        color_key key;
        bool tint;
    } cases[] = {
        {"weights", key_of(weights, 255), true},
        {"weights and alpha", key_of(weights, 7), true},
        {"alpha alone", key_of({}, 128), true},
        {"all zero", key_of(make_color_transform(0, 0, 0), 255), true},
        {"the default key", color_key{}, false},
        {"an offset", key_of(make_color_transform(0x00ffffff, 0, 0x00000001), 255), false},
        {"a grey tint", key_of(make_color_transform(0x00808080, 0x00404040, 0), 255), false},
        {"a weight above 255",
         key_of(with_entries({256, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0}), 255), false},
        {"a negative weight", key_of(with_entries({255, 0, 0, 0, 0, -1, 0, 0, 0, 0, 255, 0}), 255),
         false},
        {"a mirror", mirrored, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(row_tint_of(c.key).has_value(), c.tint) << c.name;
}

// Whatever the pixel, premultiplied or not, the tint gives what the copy's formula gives it:
// the transform (unless it is the identity), then the alpha.
TEST(RowTint, PixelsMatchTheCopy) {
    std::mt19937 rng(11);
    std::vector<u32> pixels{0xff000000, 0x00000000, 0x00ffffff, 0x80402010,
                            0x80ffffff, 0xfe010101, 0x01fefefe, 0x7f808080};
    while (pixels.size() < 203)  // not a multiple of four: the tail goes one pixel at a time
        pixels.push_back(rng());
    plane source(static_cast<std::int32_t>(pixels.size()), 1);
    source.elements = pixels;
    for (const u32 multiply : {0x00ffffffu, 0x00000000u, 0x00ff8001u, 0x0040c0feu})
        for (const int alpha : {255, 254, 128, 1, 0}) {
            const color_key key = key_of(make_color_transform(multiply, 0, 0), alpha);
            const std::optional<row_tint> tint = row_tint_of(key);
            if (!tint)
                continue;  // the default key
            std::vector<u32> expected;
            for (const u32 p : pixels)
                expected.push_back(scale_color(
                    multiply == 0x00ffffff ? p : detail::transform_pixel(p, key.transform),
                    key.alpha));
            std::vector<u32> tinted(pixels.size());
            tint_pixels(tinted.data(), pixels.data(), static_cast<u32>(pixels.size()), *tint);
            EXPECT_EQ(tinted, expected) << std::hex << multiply << " alpha " << std::dec << alpha;
            EXPECT_EQ(make_transformed_pixels(source, key).elements, expected);
        }
}

// A sprite with opaque, invisible, translucent and over-bright (not premultiplied) pixels.
std::vector<u32> sprite_pixels() {
    return {0x00c08040, 0xff000000, 0x80402010, 0x00ffffff, 0x40ffffff, 0x10a0b0c0,
            0xff000000, 0x00102030, 0xc0203040, 0x00ff00ff, 0x7f808080, 0xe0101010,
            0x00010203, 0x20dfdfdf, 0xff000000, 0x00808080, 0x90606060, 0x00fe7f01,
            0x00c08040, 0x60404040, 0x00000000, 0x30505050, 0xff000000, 0x00aabbcc};
}

struct tint_case {
    draw_mode mode;
    u32 unlit, lit;  // multiply colours; 0 unlit draws lit-only in modes over and add
    std::uint8_t alpha;
};

// The sprite drawn from copies made beforehand, by the kind the sources' relation selects.
void draw_from_copies(framed_target& t, bitmap_data& source, const render_state& state,
                      const std::vector<quad_corner>& corners, const rect<std::int32_t>& clip) {
    const plane unlit =
        make_transformed_pixels(source.pixels(), key_of(state.color_transform(0), state.alpha));
    const plane lit =
        make_transformed_pixels(source.pixels(), key_of(state.color_transform(1), state.alpha));
    const bool absent = state.color_transform(0) == make_color_transform(0, 0, 0) &&
                        (state.mode == draw_mode::over || state.mode == draw_mode::add);
    const bool same = state.color_transform(0) == state.color_transform(1);
    const pixel_target v = t.view();
    draw_bitmap_polygon_clipped(v.color, v.light, v.pitch, source,
                                static_cast<std::int32_t>(state.mode), state.alpha,
                                absent ? nullptr
                                : same ? lit.elements.data()
                                       : unlit.elements.data(),
                                lit.elements.data(), source.width(), corners.data(),
                                static_cast<int>(corners.size()), clip);
}

// Tints stepping from frame to frame give, draw after draw, the picture the copies give: for
// each shape of kind (one source, mixed by the light, lit only, into the light plane), at
// scales 1 and 2, mirrored and turned, with and without the draw's alpha; and they make no copy.
TEST(RowTint, ChangingTintsDrawWhatTheCopiesDraw) {
    const std::int32_t w = 6, h = 4;
    const tint_case cases[] = {
        {draw_mode::over, 0x00ffffff, 0x00ffffff, 255},
        {draw_mode::over, 0x00c06030, 0x00c06030, 255},
        {draw_mode::over, 0x00c06030, 0x00c06030, 128},
        {draw_mode::over, 0x00406080, 0x00ffe0c0, 255},
        {draw_mode::over, 0x00406080, 0x00ffe0c0, 200},
        {draw_mode::over, 0, 0x00a0b0c0, 255},
        {draw_mode::over, 0, 0x00a0b0c0, 77},
        {draw_mode::add, 0x00802010, 0x00802010, 255},
        {draw_mode::add, 0x00802010, 0x00ff4020, 255},
        {draw_mode::add, 0, 0x00ff4020, 99},
        {draw_mode::subtract, 0, 0x00c0c0c0, 255},
        {draw_mode::light_maximum, 0x00c08040, 0, 255},
        {draw_mode::light_over, 0x00c08040, 0, 150},
    };
    const std::vector<std::vector<quad_corner>> placements{
        // One to one.
        {corner(1, 1, 0, 0), corner(7, 1, w, 0), corner(7, 5, w, h), corner(1, 5, 0, h)},
        // Twice the size, mirrored.
        {corner(0, 0, w, 0), corner(12, 0, 0, 0), corner(12, 8, 0, h), corner(0, 8, w, h)},
        // Turned by an eighth.
        {corner(5, 0, 0, 0), corner(9, 4, w, 0), corner(5, 8, w, h), corner(1, 4, 0, h)},
        // Cut by the clip.
        {corner(-2, 1, 0, 0), corner(4, 1, w, 0), corner(4, 5, w, h), corner(-2, 5, 0, h)},
    };
    const rect<std::int32_t> clip{0, 0, 12, 9};
    for (const tint_case& c : cases)
        for (std::size_t p = 0; p < placements.size(); ++p)
            for (int step = 0; step < 3; ++step) {
                SCOPED_TRACE(::testing::Message()
                             << "mode " << static_cast<int>(c.mode) << " unlit " << std::hex
                             << c.unlit << " lit " << c.lit << std::dec << " alpha " << int{c.alpha}
                             << " placement " << p << " step " << step);
                bitmap source = bitmap_of(w, h, sprite_pixels());
                render_state state;
                state.mode = c.mode;
                state.alpha = c.alpha;
                const u32 moved = 0x00010101u * static_cast<u32>(step);
                state.set_color_transform(
                    0, make_color_transform(c.unlit ? c.unlit - moved : 0, 0, 0));
                state.set_color_transform(1, make_color_transform(c.lit ? c.lit - moved : 0, 0, 0));
                // A light plane of no, full and partial light, and a colour plane to blend into.
                framed_target tinted(12, 9, 0x00304050), copied(12, 9, 0x00304050);
                for (std::int32_t y = 0; y < 9; ++y)
                    for (std::int32_t x = 0; x < 12; ++x) {
                        const u32 light = (x + y) % 3 == 0   ? 0
                                          : (x + y) % 3 == 1 ? 0x00ffffff
                                                             : 0x00208040u + 0x00101010u * x;
                        tinted.light(x, y) = copied.light(x, y) = light;
                        tinted.color(x, y) = copied.color(x, y) = 0x00304050u + 0x00040404u * y;
                    }
                const pixel_target v = tinted.view();
                draw_polygon_clipped(v.color, v.light, v.pitch, &source.data(), state,
                                     placements[p].data(), 4, clip);
                draw_from_copies(copied, source.data(), state, placements[p], clip);
                EXPECT_EQ(tinted.color_plane(), copied.color_plane());
                EXPECT_EQ(tinted.light_plane(), copied.light_plane());
                EXPECT_EQ(source.data().copies().size(), 0u);
            }
}

// A tint drawn once is applied as it is read; one that comes back gets its copy, and a tint
// that changes from draw to draw never makes one.
TEST(RowTint, OnlyATintThatComesBackMakesACopy) {
    bitmap source = bitmap_of(6, 4, sprite_pixels());
    framed_target t(8, 6);
    const std::vector<quad_corner> corners{corner(1, 1, 0, 0), corner(7, 1, 6, 0),
                                           corner(7, 5, 6, 4), corner(1, 5, 0, 4)};
    auto draw_tinted = [&](u32 multiply) {
        render_state state;
        state.set_color_transform(make_color_transform(multiply, 0, 0));
        const pixel_target v = t.view();
        draw_polygon_clipped(v.color, v.light, v.pitch, &source.data(), state, corners.data(), 4,
                             {0, 0, 8, 6});
        return source.data().copies().size();
    };
    for (u32 step = 0; step < 10; ++step)
        EXPECT_EQ(draw_tinted(0x00c06030 + step * 0x00010101), 0u) << step;
    EXPECT_EQ(draw_tinted(0x00c06030), 1u);
    EXPECT_EQ(draw_tinted(0x00c06030), 1u);
}

// A bitmap drawn onto itself reads what it held before the draw, as from a copy, even where
// the draw has already written. The draw onto itself comes first, the tint's first use on that
// bitmap, so that no copy of the tinted picture exists yet; the reference draws a second bitmap
// of the same pixels onto pixels held apart.
TEST(RowTint, DrawOntoItselfReadsThePictureBefore) {
    const std::int32_t w = 6, h = 4;
    bitmap source = bitmap_of(w, h, sprite_pixels());
    const bitmap twin = bitmap_of(w, h, sprite_pixels());
    const std::vector<u32> before = sprite_pixels();
    render_state state;
    state.set_color_transform(make_color_transform(0x00c06030, 0, 0));
    // Down one row and right one column: each row reads the row the draw wrote before it.
    const std::vector<quad_corner> corners{corner(1, 1, 0, 0), corner(7, 1, w, 0),
                                           corner(7, 5, w, h), corner(1, 5, 0, h)};
    const rect<std::int32_t> clip{0, 0, w, h};
    auto* pixels = const_cast<u32*>(&source.data().pixels().elements[0]);
    std::vector<u32> light(before.size(), 0);
    draw_polygon_clipped(pixels, light.data(), w, &source.data(), state, corners.data(), 4, clip);
    std::vector<u32> apart = before;
    std::vector<u32> light_apart(before.size(), 0);
    draw_polygon_clipped(apart.data(), light_apart.data(), w, &twin.data(), state, corners.data(),
                         4, clip);
    EXPECT_EQ(std::vector<u32>(pixels, pixels + before.size()), apart)
        << "the draw onto itself read pixels it had already written";
}

}  // namespace
}  // namespace tarvine::glimmora::software_driver
