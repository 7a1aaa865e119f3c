/*
 * Checks the wrappers for display modes, windows, renderers and textures on SDL's dummy driver, so
 * no screen is needed. Creating calls return a raw handle, or null on failure, and the unique_
 * types own it. The live_ counters must be back at zero after each test, inject_failures makes
 * coming creations fail, and read_render_output gives back the pixels a window was last shown.
 */
#include "tarvine/libs/sdl/sdl_video.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "tarvine/libs/sdl/sdl_gl.hpp"
#include "tarvine/libs/sdl/sdl_render.hpp"
#include "tarvine/libs/sdl/sdl_system.hpp"
#include "tarvine/libs/sdl/sdl_testing.hpp"

namespace tarvine::sdl {
namespace {

// SDL's dummy video driver: one display with one 1024 x 768 mode.
class SdlVideo : public ::testing::Test {
protected:
    // Runs when the body's locals are gone but before sdl_ is destroyed, so a handle that was not
    // released is still counted here.
    void TearDown() override {
        EXPECT_EQ(live_windows(), 0);
        EXPECT_EQ(live_renderers(), 0);
        EXPECT_EQ(live_gl_contexts(), 0);
    }

    sdl_system sdl_{sdl_init_video};
};

TEST_F(SdlVideo, DisplayModes) {
    const auto desktop = get_desktop_display_mode(get_primary_display());
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->width, 1024);
    EXPECT_EQ(desktop->height, 768);

    const auto modes = get_fullscreen_display_modes(get_primary_display());
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].width, 1024);

    // The mode found may be larger than asked for but not smaller: 800 x 600 fits into 1024 x 768,
    // while a width of 1025 finds nothing. The rate of 1000 does not rule the mode out.
    const auto closest = get_closest_fullscreen_display_mode(0, 800, 600, 1000.0f, true);
    ASSERT_TRUE(closest);
    EXPECT_EQ(closest->width, 1024);
    EXPECT_EQ(closest->height, 768);
    EXPECT_FALSE(get_closest_fullscreen_display_mode(0, 1025, 768, 1000.0f, true));
}

TEST_F(SdlVideo, WindowsRenderersAndContextsAreCounted) {
    unique_window window(create_window("counted", 64, 48, 0));
    ASSERT_TRUE(window);
    EXPECT_EQ(live_windows(), 1);
    unique_renderer renderer(create_renderer(window.get()));
    ASSERT_TRUE(renderer);
    EXPECT_EQ(live_renderers(), 1);
    int width = 0, height = 0;
    EXPECT_TRUE(get_current_render_output_size(renderer.get(), &width, &height));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    // The dummy driver has no OpenGL.
    EXPECT_EQ(gl_create_context(window.get()), nullptr);
    EXPECT_EQ(live_gl_contexts(), 0);
    renderer.reset();
    EXPECT_EQ(live_renderers(), 0);
    // Nothing was presented in this window, so there are no pixels to read.
    EXPECT_TRUE(read_render_output(window.get()).empty());
}

TEST_F(SdlVideo, InjectedFailures) {
    // The two failures are used up by "a" and "b", so "c" is created normally.
    inject_failures(creation::window, 2);
    EXPECT_EQ(create_window("a", 8, 8, 0), nullptr);
    EXPECT_EQ(get_error(), "Injected failure.");
    EXPECT_EQ(create_window("b", 8, 8, 0), nullptr);
    unique_window third(create_window("c", 8, 8, 0));
    EXPECT_TRUE(third);

    inject_failures(creation::renderer, 5);
    // The new number replaces the five still pending instead of adding to them.
    inject_failures(creation::renderer, 0);  // cancelled
    unique_renderer renderer(create_renderer(third.get()));
    ASSERT_TRUE(renderer);

    inject_failures(creation::texture, 1);
    EXPECT_EQ(
        create_texture(renderer.get(), pixel_format_argb8888, texture_access::streaming, 8, 8),
        nullptr);
    unique_texture texture(
        create_texture(renderer.get(), pixel_format_argb8888, texture_access::streaming, 8, 8));
    EXPECT_TRUE(texture);
}

TEST_F(SdlVideo, AStreamingTextureShowsWithoutItsTopByte) {
    // Declared from window to texture, so that they are destroyed in reverse: SDL frees a
    // renderer's textures along with it, and a texture must go first.
    unique_window window(create_window("shown", 2, 1, 0));
    unique_renderer renderer(create_renderer(window.get()));
    unique_texture texture(
        create_texture(renderer.get(), pixel_format_argb8888, texture_access::streaming, 2, 1));
    ASSERT_TRUE(texture);
    // Without blending the alpha has no say, so the second pixel shows in full although its top
    // byte is 0.
    EXPECT_TRUE(set_texture_blend_mode(texture.get(), blend_mode::none));
    const std::uint32_t pixels[] = {0x7f112233, 0x00445566};
    // A null rectangle means the whole texture, and 8 is the row length in bytes: two pixels of
    // four bytes each.
    EXPECT_TRUE(update_texture(texture.get(), nullptr, pixels, 8));
    EXPECT_TRUE(render_clear(renderer.get()));
    const frect whole{0, 0, 2, 1};
    EXPECT_TRUE(render_texture(renderer.get(), texture.get(), &whole, &whole));
    render_present(renderer.get());
    EXPECT_EQ(read_render_output(window.get()), (std::vector<std::uint32_t>{0x112233, 0x445566}));
    texture.reset();
}

}  // namespace
}  // namespace tarvine::sdl
