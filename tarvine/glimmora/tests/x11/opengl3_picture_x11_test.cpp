// Runs under Xvfb with SDL's X11 video driver (screen 1920 x 1080): one scene drawn through the
// display by the software driver and by the OpenGL 3 driver must read back to the same picture,
// give or take rounding; and turned bitmaps must land on the same pixels, exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/bitmap_data.hpp"
#include "tarvine/glimmora/display.hpp"
#include "tarvine/glimmora/opengl3/opengl3_display.hpp"
#include "tarvine/glimmora/render_context.hpp"
#include "tarvine/glimmora/tests/bitmap_test_support.hpp"
#include "tarvine/glimmora/tests/display_test_support.hpp"
#include "tarvine/testing/golden_picture.hpp"
#include "tarvine/testing/picture.hpp"

namespace tarvine::glimmora {
namespace {

// Premultiplied pixels in the engine's convention (top byte transparency) from straight
// colour and opacity.
std::uint32_t engine_pixel(std::uint32_t rgb, std::uint32_t opacity) {
    auto c = [&](int s) { return ((rgb >> s) & 0xff) * opacity / 255; };
    return (255 - opacity) << 24 | c(16) << 16 | c(8) << 8 | c(0);
}

struct scene_bitmaps {
    scene_bitmaps() : background(64, 48), tile(16, 16), sprite(32, 32) {
        std::minstd_rand rng(17);
        for (std::int32_t y = 0; y < 48; ++y)
            for (std::int32_t x = 0; x < 64; ++x)
                *background.pixel({x, y}) = rng() & 0xffffff;
        for (std::int32_t y = 0; y < 16; ++y)
            for (std::int32_t x = 0; x < 16; ++x)
                *tile.pixel({x, y}) = (x + y) % 5 == 0 ? 0xff000000u : rng() & 0xffffff;
        // A disc with a soft edge.
        for (std::int32_t y = 0; y < 32; ++y)
            for (std::int32_t x = 0; x < 32; ++x) {
                const int d2 = (2 * x - 31) * (2 * x - 31) + (2 * y - 31) * (2 * y - 31);
                const std::uint32_t opacity = d2 <= 576    ? 255
                                              : d2 >= 1024 ? 0
                                                           : 255 * (1024 - d2) / 448;
                *sprite.pixel({x, y}) = engine_pixel(rng() & 0xffffff, opacity);
            }
    }

    bitmap background, tile, sprite;
};

render_state with_mode(draw_mode mode, std::uint8_t alpha = 255) {
    render_state s;
    s.mode = mode;
    s.alpha = alpha;
    return s;
}

// Every draw mode, textured and filled, with colour transforms, alpha, mirroring, a clip and
// the light map in lit draws, on a 640 x 480 canvas.
void draw_scene(display& d, const scene_bitmaps& b) {
    d.clear(clear_color | clear_stencil | clear_light);
    const rect<float> sprite{0, 0, 32, 32};

    // The light plane.
    d.fill(0xc0c0c0, rect<float>{0, 0, 320, 480}, with_mode(draw_mode::light_over));
    d.fill(0x404040, rect<float>{160, 0, 480, 240}, with_mode(draw_mode::light_add));
    d.fill(0x8000ff, rect<float>{400, 100, 600, 300}, with_mode(draw_mode::light_maximum));
    d.fill(0x303030, rect<float>{200, 200, 300, 400}, with_mode(draw_mode::light_subtract, 200));
    d.draw(b.sprite, rect<float>{500, 350, 564, 414}, sprite, with_mode(draw_mode::light_add));
    d.draw(b.sprite, rect<float>{40, 400, 72, 432}, sprite, with_mode(draw_mode::light_over));
    d.draw(b.sprite, rect<float>{560, 20, 592, 52}, sprite, with_mode(draw_mode::light_maximum));
    d.draw(b.sprite, rect<float>{100, 60, 132, 92}, sprite,
           with_mode(draw_mode::light_subtract, 180));

    // Lit: dark where no light fell, brighter where it did.
    render_state lit;
    lit.transforms[0] = make_color_transform(0x404040, 0, 0);
    lit.transforms[1] = make_color_transform(0xffffff, 0, 0x202020);
    d.draw(b.background, rect<float>{0, 0, 640, 480}, rect<float>{0, 0, 64, 48}, lit);

    // Unlit tiles, tinted and with an offset.
    render_state tinted;
    tinted.set_color_transform(make_color_transform(0xff8040, 0x202020, 0x101010));
    for (int i = 0; i < 12; ++i)
        d.draw(b.tile, rect<float>{16.0f + 40 * i, 16, 32.0f + 40 * i, 32},
               rect<float>{0, 0, 16, 16}, tinted);

    render_state faded = with_mode(draw_mode::over, 160);
    faded.mirror_x = true;
    d.draw(b.sprite, rect<float>{300, 300, 364, 364}, sprite, faded);
    render_state lit_add = lit;
    lit_add.mode = draw_mode::add;
    d.draw(b.sprite, rect<float>{120, 120, 184, 184}, sprite, lit_add);
    d.draw(b.sprite, rect<float>{420, 360, 452, 392}, sprite, with_mode(draw_mode::subtract));
    render_state lit_subtract = lit;
    lit_subtract.mode = draw_mode::subtract;
    d.fill(0x604020, rect<float>{250, 50, 330, 130}, lit_subtract);
    d.fill(0x303030, rect<float>{500, 200, 560, 260}, with_mode(draw_mode::subtract));
    d.fill(0x2040ff, rect<float>{20, 200, 140, 280}, with_mode(draw_mode::add, 100));
    render_state lit_fill = lit;
    lit_fill.alpha = 128;
    d.fill(0xff4080, rect<float>{280, 150, 440, 230}, lit_fill);
    d.fill(0x80ff80, rect<float>{10, 440, 630, 470}, with_mode(draw_mode::over, 96));

    // A clipped sprite and an unknown mode, which draws nothing.
    const fixed_quad quad = *make_quad({200, 380, 264, 444}, sprite, {});
    d.draw_quad_clipped(quad, &b.sprite, {}, {210, 390, 250, 420});
    d.draw(b.sprite, rect<float>{600, 400, 632, 432}, sprite, with_mode(draw_mode{7}));
}

bitmap picture_of(const display_settings& s, const std::string& driver, const scene_bitmaps& b,
                  display_settings& opened) {
    display_settings wanted = s;
    wanted.driver = driver;
    display d(wanted);
    opened = d.settings();
    draw_scene(d, b);
    bitmap picture = d.read_pixels();
    d.close();
    return picture;
}

// The picture without its transparency byte, as it shows on the screen.
tarvine::testing::picture opaque_picture(const bitmap& b) {
    tarvine::testing::picture p = tarvine::testing::picture_of(b);
    for (std::uint32_t& pixel : p.pixels)
        pixel &= 0xffffff;
    return p;
}

// Both pictures and their difference (each channel times 32), kept for a person to look at; the
// directory that holds them.
std::string save_pictures(const std::string& name, const bitmap& software, const bitmap& gl) {
    const tarvine::testing::picture a = opaque_picture(software), c = opaque_picture(gl);
    tarvine::testing::picture difference(a.width, a.height);
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        std::uint32_t p = 0;
        for (int s = 0; s < 24; s += 8) {
            const int d = std::abs(int((a.pixels[i] >> s) & 0xff) - int((c.pixels[i] >> s) & 0xff));
            p |= std::uint32_t(std::min(d * 32, 255)) << s;
        }
        difference.pixels[i] = p;
    }
    tarvine::testing::keep_picture(name + "-software", a);
    tarvine::testing::keep_picture(name + "-opengl3", c);
    return tarvine::testing::keep_picture(name + "-difference", difference).parent_path().string();
}

// Within rounding: at least 99.5 % of the pixels differ by at most 2 in every channel. Both
// pictures and their difference are kept when they are not.
void expect_same_picture(const std::string& name, const bitmap& software, const bitmap& gl) {
    ASSERT_EQ(software.size(), gl.size()) << name;
    const point size = gl.size();
    std::size_t close = 0, worst = 0;
    for (std::int32_t y = 0; y < size.y; ++y)
        for (std::int32_t x = 0; x < size.x; ++x) {
            const std::uint32_t a = software.pixel({x, y}), b = gl.pixel({x, y});
            std::size_t most = 0;
            for (int sh = 0; sh < 24; sh += 8)
                most = std::max<std::size_t>(
                    most, std::abs(int((a >> sh) & 0xff) - int((b >> sh) & 0xff)));
            worst = std::max(worst, most);
            close += most <= 2;
        }
    const std::size_t total = std::size_t(size.x) * std::size_t(size.y);
    const bool same = close * 1000 >= total * 995;
    EXPECT_TRUE(same) << name << ": " << total - close << " of " << total
                      << " pixels differ by more than 2 (worst " << worst << "); pictures in "
                      << (same ? "" : save_pictures(name, software, gl));
}

struct picture_case {
    std::string name;
    std::int32_t pixel_scale;
    bool fullscreen;
    point window;
    rect<int> margins;
};

class Opengl3Picture : public glimmora::testing::with_video {};

TEST_F(Opengl3Picture, BothDriversDrawTheSamePicture) {
    const scene_bitmaps bitmaps;
    const std::vector<picture_case> cases{
        {"scale1", 1, false, {640, 480}, {}},
        {"scale2", 2, false, {1280, 960}, {}},
        {"fullscreen", 2, true, {1920, 1080}, {-320, -60, 320, 60}},
    };
    for (const picture_case& c : cases) {
        display_settings s(640, 480);
        s.pixel_scale = c.pixel_scale;
        s.fullscreen = c.fullscreen;
        display_settings software_opened(0, 0), gl_opened(0, 0);
        const bitmap software = picture_of(s, "software", bitmaps, software_opened);
        const bitmap gl = picture_of(s, "opengl3", bitmaps, gl_opened);
        ASSERT_EQ(gl_opened.driver, "opengl3") << c.name;
        EXPECT_EQ(gl_opened.window_size, c.window) << c.name;
        EXPECT_EQ(gl_opened.margins, c.margins) << c.name;
        EXPECT_EQ(software_opened.window_size, c.window) << c.name;
        ASSERT_EQ(software.size(), c.window) << c.name;
        ASSERT_EQ(gl.size(), c.window) << c.name;
        expect_same_picture(c.name, software, gl);
    }
}

// Tints that are plain multiplies, fades and mirrors travel with the vertices, so sprites of one
// texture draw in one call however each is tinted; a transform with offsets or cross terms
// draws in a call of its own. Either way both drivers draw the same picture.
TEST_F(Opengl3Picture, TintedMirroredSpritesOfOneTextureDrawInOneCall) {
    const scene_bitmaps bitmaps;
    render_state tinted, faded, mirrored, upside_down, offset, cross;
    tinted.set_color_transform(make_color_transform(0xff8040, 0, 0));
    faded.alpha = 100;
    faded.set_color_transform(make_color_transform(0x40c0ff, 0, 0));
    mirrored.mirror_x = true;
    mirrored.set_color_transform(make_color_transform(0x80ff80, 0, 0));
    upside_down.mirror_y = true;
    upside_down.alpha = 200;
    offset.set_color_transform(make_color_transform(0xc0c0c0, 0, 0x402000));
    cross.set_color_transform(make_color_transform(0x808080, 0x6040ff, 0));
    struct frame_case {
        std::string name;
        std::vector<render_state> states;  // taken in turn, sprite after sprite
        std::uint64_t draw_calls;
    };
    const std::vector<frame_case> cases{
        {"multiplies", {{}, tinted, faded, mirrored, upside_down}, 1},
        // Three calls for each turn of five.
        {"offsets", {offset, offset, cross, tinted, mirrored}, 18},
    };
    for (const frame_case& c : cases) {
        std::vector<bitmap> pictures;
        for (const std::string driver : {"software", "opengl3"}) {
            display_settings s(320, 96);
            s.driver = driver;
            display d(s);
            ASSERT_EQ(d.settings().driver, driver);
            d.clear(clear_color);
            // Side by side: translucent sprites over each other would add up the two drivers'
            // roundings past the tolerance.
            for (int i = 0; i < 30; ++i) {
                const float x = float(i % 10 * 32), y = float(i / 10 * 32);
                d.draw(bitmaps.sprite, rect<float>{x, y, x + 32, y + 32}, rect<float>{0, 0, 32, 32},
                       c.states[std::size_t(i) % c.states.size()]);
            }
            const auto* gl = dynamic_cast<const opengl3_driver::opengl3_display_impl*>(d.driver());
            const std::uint64_t before = gl ? gl->draw_calls() : 0;
            pictures.push_back(d.read_pixels());
            if (gl) {
                EXPECT_EQ(gl->draw_calls() - before, c.draw_calls) << c.name;
            }
        }
        expect_same_picture("sprites-" + c.name, pictures[0], pictures[1]);
    }
}

// Each driver turns a bitmap drawn through a turned render context as the context turns its
// positions, to the pixel.
TEST_F(Opengl3Picture, BothDriversTurnBitmapsAsTheRenderContextTurnsPositions) {
    constexpr std::int32_t w = 3, h = 2;
    const std::vector<std::uint32_t> colors{0xff0000, 0x00ff00, 0x0000ff,
                                            0xffff00, 0x00ffff, 0xff00ff};
    const bitmap picture = testing::bitmap_of(w, h, colors);
    // Where pixel (u, v) lands after each number of quarter turns clockwise, from the top-left
    // of what is drawn.
    const auto turned = [&](int turns, std::int32_t u, std::int32_t v) {
        switch (turns) {
            case 1:
                return point{h - 1 - v, u};
            case 2:
                return point{w - 1 - u, h - 1 - v};
            case 3:
                return point{v, w - 1 - u};
            default:
                return point{u, v};
        }
    };
    for (const std::string driver : {"software", "opengl3"}) {
        SCOPED_TRACE(driver);
        display_settings s(32, 8);
        s.driver = driver;
        display d(s);
        ASSERT_EQ(d.settings().driver, driver);
        ASSERT_EQ(d.settings().pixel_scale, 1);
        d.clear(clear_color);
        // Turned about the origin, the picture lies left of it, above it or both: moved back
        // onto the top-left of a cell 8 pixels wide of its own.
        const point back[] = {{0, 0}, {h, 0}, {w, h}, {0, w}};
        for (int turns = 0; turns < 4; ++turns) {
            render_context c(d);
            c.translate(8 * turns + back[turns].x, back[turns].y);
            c.rotate(turns);
            c.draw(picture, draw_mode::over);
        }
        const bitmap pixels = d.read_pixels();
        ASSERT_EQ(pixels.size(), (point{32, 8}));
        for (int turns = 0; turns < 4; ++turns)
            for (std::int32_t v = 0; v < h; ++v)
                for (std::int32_t u = 0; u < w; ++u) {
                    const point p = turned(turns, u, v);
                    EXPECT_EQ(pixels.pixel({8 * turns + p.x, p.y}) & 0xffffff,
                              colors[std::size_t(v * w + u)])
                        << turns << " turns, pixel " << u << ", " << v;
                }
    }
}

}  // namespace
}  // namespace tarvine::glimmora
