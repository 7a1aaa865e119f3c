// Runs under Xvfb with SDL's X11 video driver: the OpenGL 3 display driver on Mesa.

#include "tarvine/glimmora/opengl3/opengl3_display.hpp"

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/bitmap_data.hpp"
#include "tarvine/glimmora/display.hpp"
#include "tarvine/glimmora/exception.hpp"
#include "tarvine/glimmora/tests/bitmap_test_support.hpp"
#include "tarvine/glimmora/tests/display_test_support.hpp"
#include "tarvine/libs/sdl/sdl_testing.hpp"

namespace tarvine::glimmora::opengl3_driver {
namespace {

using glimmora::testing::bitmap_of;

display_settings settings_of(std::int32_t width, std::int32_t height) {
    display_settings s(width, height);
    s.driver = "opengl3";
    s.calibrate({1920, 1080});
    return s;
}

// A driver used directly, as the display would: natives made on first use and released
// before the driver goes.
struct gl_driver {
    explicit gl_driver(const display_settings& s) : impl(s) {}
    ~gl_driver() { release_native_bitmaps(); }

    native_bitmap* native(const bitmap& b) {
        bitmap_data& data = b.data();
        if (!data.native() || data.native()->owner() != &impl)
            data.set_native(impl.create_native_bitmap(b));
        return data.native();
    }
    void draw(const bitmap& b, const rect<int>& to, const rect<int>& from,
              const render_state& state = {}) {
        impl.draw_quad(*make_quad(to_float(to), to_float(from), state), native(b), state);
    }

    opengl3_display_impl impl;
};

int gl_integer(GLenum what) {
    GLint value = 0;
    glGetIntegerv(what, &value);
    return value;
}

// The lines that start so, also those the log held back as repeats and counted in one line
// ("... and N more like this: ...").
std::size_t count_starting(const std::vector<std::string>& texts, const std::string& start) {
    std::size_t n = 0;
    const std::string counted = "... and ";
    for (const std::string& t : texts) {
        if (t.rfind(start, 0) == 0)
            ++n;
        const std::size_t like = t.find(" more like this: ");
        if (t.rfind(counted, 0) == 0 && like != std::string::npos &&
            t.compare(like + 17, start.size(), start) == 0)
            n += std::stoul(t.substr(counted.size(), like - counted.size()));
    }
    return n;
}

std::uint32_t pixel_at(const bitmap& b, point p) {
    return b.pixel(p);
}

class Opengl3Display : public glimmora::testing::with_video {};

// The plain variants, untextured and textured, are built as the display opens; each other one
// at the first draw that needs it, and only then.
TEST_F(Opengl3Display, OpeningBuildsThePlainVariantsAndEachOtherAtItsFirstDraw) {
    display d(settings_of(64, 48));
    EXPECT_EQ(d.settings().driver, "opengl3");
    log_stretch_end();
    const std::vector<std::string> texts = capture_.texts();
    EXPECT_EQ(count_starting(texts, "Compiled shader: "), 3u);
    EXPECT_EQ(count_starting(texts, "Linked shader program: "), 2u);
    render_state lit;
    lit.transforms[1] = make_color_transform(0x404040, 0, 0);
    struct step {
        const char* name;
        render_state state;
        std::size_t built;  // shaders compiled and programs linked by the frame
    };
    for (const step& s : {step{"a plain fill", {}, 0}, step{"a lit fill", lit, 1},
                          step{"another lit fill", lit, 0}}) {
        capture_.clear();
        d.fill(0xff0000, rect<float>{0, 0, 8, 8}, s.state);
        d.present();
        EXPECT_EQ(count_starting(capture_.texts(), "Compiled shader: "), s.built) << s.name;
        EXPECT_EQ(count_starting(capture_.texts(), "Linked shader program: "), s.built) << s.name;
    }
}

// What GLSL 1.20 compilers may refuse: a precision line, in the variant's text.
shader_sources with_rejected_precision(int variant) {
    shader_sources sources = default_shader_sources();
    std::string& text = sources.fragments[std::size_t(variant)];
    text.insert(text.find('\n') + 1, "precision mediump float;\n");
    return sources;
}

std::unique_ptr<display_impl> make_with_rejected_precision(const display_settings& s) {
    return std::make_unique<opengl3_display_impl>(
        s, with_rejected_precision(variant_of(true, shading::vertex_color)));
}

TEST_F(Opengl3Display, AShaderThatDoesNotCompileEndsTheOpenOnSoftware) {
    glimmora::testing::scoped_registry keep;
    display_driver software, broken;
    register_display_driver(software, find_display_driver("software")->factory, "software");
    register_display_driver(broken, &make_with_rejected_precision, "opengl3");
    display d(settings_of(64, 48));
    EXPECT_EQ(d.settings().driver, "software");
    EXPECT_EQ(sdl::live_gl_contexts(), 0);
    EXPECT_EQ(sdl::live_windows(), 1);
    const auto lines = capture_.lines();
    const auto failed = std::find_if(lines.begin(), lines.end(), [](const auto& l) {
        return l.text.rfind("Failed to compile shader: ", 0) == 0;
    });
    ASSERT_NE(failed, lines.end());
    EXPECT_EQ(failed->level, 4);
    EXPECT_NE(failed->text.find("precision"), std::string::npos) << failed->text;
}

// A variant built at its first draw cannot end the driver there: the draws that need it are left
// out, the failure logged once, and everything else drawn.
TEST_F(Opengl3Display, AVariantThatDoesNotBuildAtItsFirstDrawLeavesOutOnlyItsDraws) {
    opengl3_display_impl d(settings_of(32, 32),
                           with_rejected_precision(variant_of(false, shading::lit)));
    render_state lit;
    lit.transforms[1] = make_color_transform(0x404040, 0, 0);
    capture_.clear();
    for (int frame = 0; frame < 2; ++frame) {
        d.clear(clear_color);
        d.fill({0, 0, 4, 4}, 0x00ff00, {});
        d.fill({8, 8, 12, 12}, 0xff0000, lit);
        d.fill({16, 16, 20, 20}, 0x0000ff, {});
        const bitmap pixels = d.read_pixels();
        EXPECT_EQ(pixels.pixel({1, 1}), 0x00ff00u) << frame;
        EXPECT_EQ(pixels.pixel({9, 9}), 0u) << frame;
        EXPECT_EQ(pixels.pixel({17, 17}), 0x0000ffu) << frame;
    }
    const auto lines = capture_.lines();
    EXPECT_EQ(count_starting(capture_.texts(), "Failed to compile shader: "), 1u);
    const auto left_out = std::count_if(lines.begin(), lines.end(), [](const auto& l) {
        return l.level == 4 &&
               l.text ==
                   "The untextured lit shader variant could not be built: its draws are "
                   "left out";
    });
    EXPECT_EQ(left_out, 1);
}

TEST_F(Opengl3Display, ReadBackGivesOpaqueRgbTopRowFirst) {
    // An odd height: the middle row stays where it is.
    gl_driver d(settings_of(63, 47));
    d.impl.clear(clear_color);
    d.impl.fill({0, 0, 1, 1}, 0xff0000, {});
    // Opaque, and half transparent over black (premultiplied: 0x40 of an opacity of 0x7f).
    const bitmap b = bitmap_of(3, 2,
                               {0x00112233, 0x00ff8000, 0x7f400000,  //
                                0x000000ff, 0x00010203, 0x00fefdfc});
    d.draw(b, {10, 23, 13, 25}, {0, 0, 3, 2});
    const bitmap pixels = d.impl.read_pixels();
    ASSERT_EQ(pixels.size(), (point{63, 47}));
    EXPECT_EQ(pixels.pixel({0, 0}), 0x00ff0000u);
    EXPECT_EQ(pixels.pixel({1, 0}), 0u);
    EXPECT_EQ(pixels.pixel({0, 1}), 0u);
    const std::vector<std::uint32_t> drawn{pixels.pixel({10, 23}), pixels.pixel({11, 23}),
                                           pixels.pixel({12, 23}), pixels.pixel({10, 24}),
                                           pixels.pixel({11, 24}), pixels.pixel({12, 24})};
    EXPECT_EQ(drawn, (std::vector<std::uint32_t>{0x112233, 0xff8000, 0x400000,  //
                                                 0x0000ff, 0x010203, 0xfefdfc}));
    for (std::int32_t y = 0; y < 47; ++y)
        for (std::int32_t x = 0; x < 63; ++x)
            ASSERT_EQ(pixels.pixel({x, y}) >> 24, 0u) << x << ", " << y;
}

TEST_F(Opengl3Display, AClearAfterADrawWins) {
    gl_driver d(settings_of(32, 32));
    d.impl.fill({0, 0, 32, 32}, 0x00ff00, {});
    d.impl.clear(clear_color);
    EXPECT_EQ(pixel_at(d.impl.read_pixels(), {5, 5}), 0u);
}

// An opaque fill of the whole window with nothing queued before it is cleared rather than drawn
// (a part of the window the GL would clear with a shader of its own): each case is
// filled by the driver and, as the reference, drawn as every driver draws a fill; then a bitmap
// is drawn over part of it. Both must read back alike, to the pixel.
TEST_F(Opengl3Display, AFillClearedInsteadOfDrawnGivesTheDrawnPixels) {
    render_state tinted;
    tinted.set_color_transform(make_color_transform(0x80c0ff, 0, 0x102030));
    render_state lit;
    lit.transforms[1] = make_color_transform(0x404040, 0, 0);
    render_state half;
    half.alpha = 128;
    render_state added;
    added.mode = draw_mode::add;
    struct fill_case {
        const char* name;
        rect<float> area;
        render_state state;
        bool queued_first;  // a visible draw waits in the queue when the fill comes
        bool cleared;
    };
    const std::vector<fill_case> cases{
        {"the whole window", {0, 0, 64, 48}, {}, false, true},
        {"over every edge, tinted", {-9, -3, 70, 50}, tinted, false, true},
        {"a box, tinted", {5, 7, 29, 40}, tinted, false, false},
        {"over three edges", {-9, -3, 70, 20}, tinted, false, false},
        {"outside the window", {70, 50, 80, 60}, {}, false, true},
        {"after a queued draw", {5, 7, 29, 40}, {}, true, false},
        // Cleared at once, the window would then take the draw over the fill.
        {"the whole window after a queued draw", {0, 0, 64, 48}, {}, true, false},
        {"a fractional edge", {5.5f, 7, 29, 40}, {}, false, false},
        {"half opacity", {5, 7, 29, 40}, half, false, false},
        {"lit", {5, 7, 29, 40}, lit, false, false},
        {"added", {5, 7, 29, 40}, added, false, false},
    };
    const bitmap b = bitmap_of(2, 2, {0x00ff0000, 0x0000ff00, 0x7f000040, 0x00ffffff});
    gl_driver d(settings_of(64, 48));
    for (const fill_case& c : cases) {
        std::vector<bitmap> pictures;
        std::vector<std::uint64_t> calls;
        for (const bool reference : {false, true}) {
            d.impl.clear(clear_color);
            d.impl.fill({0, 0, 64, 48}, 0x336699, added);
            d.impl.flush();
            if (c.queued_first)
                d.draw(b, {4, 4, 12, 12}, {0, 0, 2, 2});
            const std::uint64_t start = d.impl.draw_calls();
            if (reference)
                d.impl.display_impl::fill(c.area, 0xe0a050, c.state);
            else
                d.impl.fill(c.area, 0xe0a050, c.state);
            GLfloat clear_value[4] = {1, 1, 1, 1};
            glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_value);
            EXPECT_EQ(clear_value[0] + clear_value[1] + clear_value[2] + clear_value[3], 0.0f)
                << c.name << ": the clear colour is not black with no opacity again";
            EXPECT_EQ(d.impl.bindings().scissor_enabled(), glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE)
                << c.name;
            d.impl.flush();
            calls.push_back(d.impl.draw_calls() - start);
            d.draw(b, {20, 30, 26, 36}, {0, 0, 2, 2});
            pictures.push_back(d.impl.read_pixels());
        }
        EXPECT_EQ(calls[0] == 0, c.cleared) << c.name;
        const bitmap &cleared = pictures[0], &drawn = pictures[1];
        ASSERT_EQ(cleared.size(), drawn.size()) << c.name;
        for (std::int32_t y = 0; y < 48; ++y)
            for (std::int32_t x = 0; x < 64; ++x)
                ASSERT_EQ(cleared.pixel({x, y}), drawn.pixel({x, y}))
                    << c.name << " at (" << x << ", " << y << ")";
    }
}

// An opaque black fill is left out while every pixel of the window is black (cleared so, and
// nothing drawn into it since); the picture is the one the fill would have drawn. Anything drawn
// into the window, or a swap that leaves the back buffer as it was, ends that.
TEST_F(Opengl3Display, ABlackFillOverABlackWindowIsLeftOut) {
    const bitmap b = bitmap_of(2, 2, {0x00ff0000, 0x0000ff00, 0x7f000040, 0x00ffffff});
    render_state light;
    light.mode = draw_mode::light_add;
    render_state half;
    half.alpha = 128;
    struct fill_case {
        const char* name;
        bool margins;
        std::function<void(gl_driver&)> before;
        render_state state;
        bool left_out;
    };
    const std::vector<fill_case> cases{
        {"after a clear", false, [](gl_driver& d) { d.impl.clear(clear_color); }, {}, true},
        {"after a draw",
         false,
         [&](gl_driver& d) {
             d.impl.clear(clear_color);
             d.draw(b, {4, 4, 12, 12}, {0, 0, 2, 2});
         },
         {},
         false},
        {"after a draw into the light map only",
         false,
         [&](gl_driver& d) {
             d.impl.clear(clear_color);
             d.impl.fill({0, 0, 16, 16}, 0x808080, light);
         },
         {},
         true},
        {"after a whole window filled blue",
         false,
         [](gl_driver& d) {
             d.impl.fill({0, 0, 64, 48}, 0x336699, {});
         },
         {},
         false},
        {"after a swap with margins", true, [](gl_driver& d) { d.impl.present(); }, {}, true},
        {"after a swap without margins", false, [](gl_driver& d) { d.impl.present(); }, {}, false},
        {"at half opacity", false, [](gl_driver& d) { d.impl.clear(clear_color); }, half, false},
    };
    for (const fill_case& c : cases) {
        display_settings s = settings_of(64, 48);
        if (c.margins)
            s.margins = {-1, -1, 1, 1};
        std::vector<bitmap> pictures;
        for (const bool reference : {false, true}) {
            gl_driver d(s);
            d.impl.fill({0, 0, 64, 48}, 0xc0c0c0, {});
            d.impl.flush();
            c.before(d);
            d.impl.flush();
            if (reference) {
                d.impl.display_impl::fill({8, 8, 24, 24}, 0, c.state);
            } else {
                d.impl.fill({8, 8, 24, 24}, 0, c.state);
                EXPECT_EQ(d.impl.pending().empty(), c.left_out) << c.name;
            }
            pictures.push_back(d.impl.read_pixels());
        }
        if (!c.left_out)
            continue;
        const bitmap &left_out = pictures[0], &drawn = pictures[1];
        for (std::int32_t y = 0; y < 48; ++y)
            for (std::int32_t x = 0; x < 64; ++x)
                ASSERT_EQ(left_out.pixel({x, y}), drawn.pixel({x, y}))
                    << c.name << " at (" << x << ", " << y << ")";
    }
}

TEST_F(Opengl3Display, EqualQuadsShareOneDrawCall) {
    gl_driver d(settings_of(64, 48));
    const bitmap b = bitmap_of(2, 2, {0x00ff0000, 0x0000ff00, 0x000000ff, 0x00ffffff});
    render_state mirrored;
    mirrored.mirror_x = true;
    const std::uint64_t start = d.impl.draw_calls();
    d.draw(b, {0, 0, 2, 2}, {0, 0, 2, 2});
    d.draw(b, {4, 0, 6, 2}, {0, 0, 2, 2});
    d.impl.flush();
    EXPECT_EQ(d.impl.draw_calls() - start, 1u);
    d.draw(b, {0, 0, 2, 2}, {0, 0, 2, 2});
    // The mirror is in the texture positions, not in the GL state.
    d.draw(b, {4, 0, 6, 2}, {0, 0, 2, 2}, mirrored);
    d.impl.flush();
    EXPECT_EQ(d.impl.draw_calls() - start, 2u);
    const bitmap pixels = d.impl.read_pixels();
    EXPECT_EQ(pixels.pixel({4, 0}), 0x00ff00u);
    EXPECT_EQ(pixels.pixel({5, 0}), 0xff0000u);
}

TEST_F(Opengl3Display, AMeshWithABadIndexDrawsNothingAndIsLoggedOnce) {
    gl_driver d(settings_of(32, 32));
    d.impl.clear(clear_color);
    capture_.clear();
    const fixed_vertex corners[3] = {{0, 0}, {32 << 16, 0}, {0, 32 << 16}};
    const std::uint16_t bad[3] = {0, 1, 3};
    const rect<int> everywhere{0, 0, 32, 32};
    d.impl.draw_mesh(3, corners, 3, bad, nullptr, {}, everywhere);
    d.impl.draw_mesh(3, corners, 3, bad, nullptr, {}, everywhere);
    EXPECT_TRUE(d.impl.pending().empty());
    EXPECT_EQ(pixel_at(d.impl.read_pixels(), {1, 1}), 0u);
    EXPECT_EQ(capture_.texts(),
              std::vector<std::string>{"Mesh index 3 past its 3 vertices: mesh not drawn."});
    const std::uint16_t good[3] = {0, 1, 2};
    d.impl.draw_mesh(3, corners, 3, good, nullptr, {}, everywhere);
    EXPECT_EQ(pixel_at(d.impl.read_pixels(), {1, 1}), 0xffffffu);
}

TEST_F(Opengl3Display, AClipKeepsItsRectangleCountedFromTheTop) {
    gl_driver d(settings_of(64, 48));
    d.impl.clear(clear_color);
    const fixed_quad whole = *make_quad({0, 0, 64, 48}, {}, {});
    d.impl.draw_quad_clipped(whole, nullptr, {}, {10, 10, 20, 30});
    const bitmap pixels = d.impl.read_pixels();
    const std::vector<std::pair<point, std::uint32_t>> expected{
        {{10, 10}, 0xffffff}, {{19, 29}, 0xffffff}, {{9, 10}, 0},
        {{10, 9}, 0},         {{20, 29}, 0},        {{19, 30}, 0}};
    for (const auto& [p, color] : expected)
        EXPECT_EQ(pixels.pixel(p), color) << p.x << ", " << p.y;
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(Opengl3Display, TheBindingCacheEqualsTheContextAfterEveryKindOfDraw) {
    gl_driver d(settings_of(64, 48));
    const bitmap b = bitmap_of(2, 1, {0x00ff0000, 0x7f300000});
    auto check = [&](const char* when) {
        const binding_cache& c = d.impl.bindings();
        EXPECT_EQ(c.program(), unsigned(gl_integer(GL_CURRENT_PROGRAM))) << when;
        EXPECT_EQ(c.framebuffer(), unsigned(gl_integer(GL_FRAMEBUFFER_BINDING))) << when;
        EXPECT_EQ(c.source_factor(), unsigned(gl_integer(GL_BLEND_SRC_RGB))) << when;
        EXPECT_EQ(c.destination_factor(), unsigned(gl_integer(GL_BLEND_DST_RGB))) << when;
        EXPECT_EQ(c.equation(), unsigned(gl_integer(GL_BLEND_EQUATION_RGB))) << when;
        EXPECT_EQ(c.scissor_enabled(), glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE) << when;
        EXPECT_EQ(c.blending_enabled(), glIsEnabled(GL_BLEND) == GL_TRUE) << when;
        const int active = gl_integer(GL_ACTIVE_TEXTURE);
        for (int unit = 0; unit < binding_cache::unit_count; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            EXPECT_EQ(c.texture(unit), unsigned(gl_integer(GL_TEXTURE_BINDING_2D))) << when;
        }
        glActiveTexture(active);
    };
    check("opened");
    render_state lit;
    lit.transforms[0] = make_color_transform(0x404040, 0, 0);
    for (std::int32_t mode = 0; mode <= 6; ++mode) {
        render_state s = mode % 2 ? lit : render_state{};
        s.mode = static_cast<draw_mode>(mode);
        d.draw(b, {0, 0, 8, 4}, {0, 0, 2, 1}, s);
        d.impl.fill({0, 0, 8, 8}, 0x204080, s);
        d.impl.draw_quad_clipped(*make_quad({0, 0, 64, 48}, {}, {}), nullptr, s, {1, 2, 3, 4});
    }
    d.impl.clear(clear_light);
    check("after the draws");
    d.impl.present();
    check("after present");
    release_native_bitmaps();
    check("after the textures went");
    EXPECT_EQ(d.impl.bindings().texture(0), 0u);
}

TEST_F(Opengl3Display, AFailedFlushEmptiesTheQueueAndLeavesNoStateOn) {
    gl_driver d(settings_of(32, 32));
    d.impl.draw_quad_clipped(*make_quad({0, 0, 32, 32}, {}, {}), nullptr, {}, {0, 0, 8, 8});
    glEnable(0);  // an error the upload's check finds
    EXPECT_THROW(d.impl.flush(), exception);
    EXPECT_TRUE(d.impl.pending().empty());
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    for (GLuint attribute : {0u, 1u, 2u}) {
        GLint enabled = 1;
        glGetVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(enabled, 0);
    }
    d.impl.clear(clear_color);
    d.impl.fill({0, 0, 1, 1}, 0xff0000, {});
    EXPECT_EQ(pixel_at(d.impl.read_pixels(), {0, 0}), 0xff0000u);
}

// The light map is made at its first use, in the middle of a frame: a context that cannot make
// it costs one line, and the frames go on without lights: what draws into the light plane is left
// out, the rest is drawn. The context fails on every frame: a pixel buffer too small for the light
// map, bound as the one textures are read from, makes each making of it fail, which a driver that
// tried again at each frame would log at each frame.
TEST_F(Opengl3Display, ALightMapThatCannotBeMadeIsLoggedOnceAndTheFramesGoOn) {
    gl_driver d(settings_of(32, 32));
    const bitmap b = bitmap_of(2, 1, {0x00ffffff, 0x00ffffff});
    d.native(b);  // its texture made before the pixel buffer is bound
    render_state light;
    light.mode = draw_mode::light_add;
    GLuint too_small = 0;
    glGenBuffers(1, &too_small);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, too_small);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 4, nullptr, GL_STATIC_DRAW);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    capture_.clear();
    for (const std::uint32_t color : {0xff0000u, 0x00ff00u, 0x0000ffu}) {
        SCOPED_TRACE(color);
        EXPECT_NO_THROW(d.impl.clear(clear_light | clear_color));
        d.draw(b, {0, 0, 8, 8}, {0, 0, 2, 1}, light);
        d.impl.fill({4, 4, 12, 12}, color, {});
        EXPECT_NO_THROW(d.impl.present());
        d.impl.fill({4, 4, 12, 12}, color, {});
        const bitmap shown = d.impl.read_pixels();
        EXPECT_EQ(pixel_at(shown, {6, 6}), color);
        EXPECT_EQ(pixel_at(shown, {1, 1}), 0u) << "the light draw reached the picture";
    }
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glDeleteBuffers(1, &too_small);
    const std::vector<std::string> texts = capture_.texts();
    EXPECT_EQ(count_starting(texts,
                             "The light map (32 by 32 pixels) could not be made: drawing "
                             "goes on without lights"),
              1u)
        << "the light map was made again, and failed, at each frame";
    EXPECT_EQ(count_starting(texts, "Error creating light map texture:"), 1u);
}

// A side that is a power of two takes one more texel, so that a software GL meets one shape of
// texture; nearest sampling past the bitmap's edge must read what clamping to that edge reads:
// the added column repeats the last column, the added row the last row, the corner the last
// texel. Each bitmap is drawn twice its size from a source two texels past its right and bottom
// edges, every texel of it another colour.
TEST_F(Opengl3Display, PastItsEdgesABitmapRepeatsItsLastColumnAndRow) {
    gl_driver d(settings_of(32, 32));
    for (const point size : {point{2, 2}, point{3, 2}, point{2, 3}, point{3, 3}}) {
        SCOPED_TRACE(::testing::Message() << size.x << " by " << size.y);
        const auto color_at = [](std::int32_t x, std::int32_t y) {
            return 0x00400000u * std::uint32_t(x + 1) | 0x00004000u * std::uint32_t(y + 1) | 0x80u;
        };
        std::vector<std::uint32_t> pixels;
        for (std::int32_t y = 0; y < size.y; ++y)
            for (std::int32_t x = 0; x < size.x; ++x)
                pixels.push_back(color_at(x, y));
        const bitmap b = bitmap_of(size.x, size.y, pixels);
        d.impl.clear(clear_color);
        d.draw(b, {0, 0, 2 * (size.x + 2), 2 * (size.y + 2)}, {0, 0, size.x + 2, size.y + 2});
        const bitmap shown = d.impl.read_pixels();
        std::string first_wrong;
        for (std::int32_t y = 0; y < 2 * (size.y + 2) && first_wrong.empty(); ++y)
            for (std::int32_t x = 0; x < 2 * (size.x + 2) && first_wrong.empty(); ++x) {
                const std::uint32_t expected =
                    color_at(std::min(x / 2, size.x - 1), std::min(y / 2, size.y - 1));
                if (pixel_at(shown, {x, y}) != expected)
                    first_wrong = ::testing::PrintToString(pixel_at(shown, {x, y})) + " at (" +
                                  std::to_string(x) + ", " + std::to_string(y) + ") where texel (" +
                                  std::to_string(x / 2) + ", " + std::to_string(y / 2) +
                                  ") shows, not " + ::testing::PrintToString(expected);
            }
        EXPECT_EQ(first_wrong, "") << "past the bitmap's edge, a texel is not the edge's";
    }
}

TEST_F(Opengl3Display, MipmapsOnlyForDataThatAsksForThem) {
    gl_driver d(settings_of(32, 32));
    ASSERT_TRUE(GLEW_VERSION_3_1);  // llvmpipe gives 4.5
    for (const bool mipmap : {false, true}) {
        bitmap b = bitmap_of(4, 4, std::vector<std::uint32_t>(16, 0x00808080));
        b.set_mipmap(mipmap);
        const auto* texture = static_cast<const opengl3_bitmap*>(d.native(b));
        glBindTexture(GL_TEXTURE_2D, texture->texture);  // already bound on unit 0
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        EXPECT_EQ(filter, mipmap ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    }
}

TEST_F(Opengl3Display, OpenAndCloseFiftyTimesLeavesNothingBehind) {
    const bitmap b = bitmap_of(2, 2, {0x00ff0000, 0x0000ff00, 0x000000ff, 0x00ffffff});
    for (int i = 0; i < 50; ++i) {
        display d(settings_of(64, 48));
        ASSERT_EQ(d.settings().driver, "opengl3");
        EXPECT_EQ(sdl::live_gl_contexts(), 1);
        d.draw(b, rect<float>{0, 0, 2, 2}, rect<float>{0, 0, 2, 2}, {});
        d.present();
        d.draw(b, rect<float>{0, 0, 2, 2}, rect<float>{0, 0, 2, 2},
               {});  // still queued when the driver goes
        d.close();
        ASSERT_EQ(sdl::live_windows(), 0);
        ASSERT_EQ(sdl::live_gl_contexts(), 0);
    }
}

}  // namespace
}  // namespace tarvine::glimmora::opengl3_driver
