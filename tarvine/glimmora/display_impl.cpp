/*
 * Supplies what drivers have in common: the settings, the window and plain fallbacks for drawing
 * calls. Fills are reduced to a quad without a bitmap, so a driver that implements draw_quad gets
 * them too. The window functions keep settings_ in step with the SDL window and then call resize,
 * where a driver can adapt to the new size. A false from reopen tells the display to build a new
 * driver instead.
 */
#include "tarvine/glimmora/display_impl.hpp"

#include <algorithm>
#include <array>

#include "tarvine/core/log.hpp"
#include "tarvine/glimmora/bitmap.hpp"
#include "tarvine/glimmora/color_transform.hpp"
#include "tarvine/glimmora/software/sw_draw.hpp"

namespace tarvine::glimmora {

display_impl::display_impl(const display_settings& settings) : settings_(settings) {}

display_impl::~display_impl() = default;

// Nothing to adapt in the base. resize_window and sync_with_window call it after updating
// settings_, so a driver's version can read the new size there.
void display_impl::resize() {}

void display_impl::fill(const rect<float>& area, std::uint32_t color, const render_state& state) {
    // The quad's corners; its source positions stay 0.
    const auto quad = make_quad(area, {}, render_state());
    if (!quad)
        return;
    render_state filled = state;
    // The colour becomes the diagonal weights, so 0x804020 gives 128, 64 and 32; its top byte has
    // no effect. It is applied before the state's own transform: a red of 128 under a red weight
    // of 128 gives 128 * 128 / 255 = 64, and the transform's offsets are added afterwards,
    // unscaled by the colour.
    const color_transform multiply = make_color_transform(color, 0, 0);
    for (auto& transform : filled.transforms)
        transform = compose_color_transforms(multiply, transform);
    draw_quad(*quad, nullptr, filled);
}

void display_impl::draw_quad_clipped(const fixed_quad& vertices, native_bitmap* source,
                                     const render_state& state, const rect<int>&) {
    // The fallback draws the whole quad and ignores the clip rectangle.
    log_message(3, "Clipping not implemented yet.");
    draw_quad(vertices, source, state);
}

void display_impl::draw_mesh(std::size_t, const fixed_vertex*, std::size_t, const std::uint16_t*,
                             native_bitmap*, const render_state&, const rect<int>&) {
    log_message(3, "Mesh rendering not implemented yet.");
}

bitmap display_impl::read_pixels() {
    return bitmap();
}

void display_impl::render_reflection(const rect<int>&, int) {}

void display_impl::set_title(const std::string& title) {
    // Recorded even without a window, so that reopen compares a new title with the latest one.
    settings_.title = title;
    if (SDL_Window* w = window_.get())
        sdl::set_window_title(w, title.c_str());
}

// Tries to turn the existing window into what `s` asks for. settings_ is replaced only at the end,
// so after a failure it still holds the old values although the window may have changed;
// display::open then destroys this driver.
bool display_impl::reopen(const display_settings& s) {
    // A reference, not a copy: every comparison of old with new has to come before settings_ is
    // assigned.
    const display_settings& c = settings_;
    if (c.same_except_margins(s)) {
        resize();
        return true;
    }
    if (c.driver != s.driver)
        return false;
    log_message(1, "Reopening display...");
    if (s.resizable() != c.resizable()) {
        log_message(1, "Failed: cannot toggle resizable state.");
        return false;
    }
    SDL_Window* w = window_.get();
    if (s.fullscreen) {
        if (!c.fullscreen) {
            if (s.window_size != c.window_size)
                sdl::set_window_size(w, s.window_size.x, s.window_size.y);
            // Without a window manager to place it, a window made full screen keeps its place
            // and its picture runs off the screen: it goes first where a full-screen window
            // opens (SDL moves a window only while it is not full screen, and SDL2 on X11 moves
            // it back to where it thinks it stands when it resizes it).
            if (const auto bounds = sdl::get_display_bounds(sdl::get_primary_display()))
                sdl::set_window_position(w, (*bounds)[0], (*bounds)[1]);
            if (!sdl::set_window_fullscreen(w, true)) {
                log_message(1, "Failed to toggle full-screen state.");
                return false;
            }
        }
        sdl::display_mode mode;
        mode.display = sdl::get_primary_display();
        mode.format = sdl::pixel_format_argb8888;
        mode.width = s.window_size.x;
        mode.height = s.window_size.y;
        if (!sdl::set_window_fullscreen_mode(w, mode)) {
            log_message(1, "Failed to set display mode.");
            return false;
        }
    } else {
        // The short circuit means that a window which is not full screen is left alone here; one
        // that is leaves full screen before it is resized and centred.
        if (c.fullscreen && !sdl::set_window_fullscreen(w, false)) {
            log_message(1, "Failed to toggle full-screen state.");
            return false;
        }
        // Back from full screen or at a new size, the window stands where a new one opens: at
        // its old place a larger one could run off the screen.
        if (s.window_size != c.window_size || c.fullscreen) {
            sdl::set_window_size(w, s.window_size.x, s.window_size.y);
            sdl::centre_window(w);
        }
    }
    if (s.title != c.title) {
        log_message(1, "Setting window title to \"%s\".", s.title);
        sdl::set_window_title(w, s.title.c_str());
    }
    log_message(1, "Successfully reopened display.");
    settings_ = s;
    resize();
    return true;
}

bool display_impl::resize_window(point canvas_size) {
    log_message(1, "Resizing to %s", canvas_size);
    settings_.resize(canvas_size);
    // SDL is asked for the real size, so a window that already fits is not resized again; resize
    // runs either way, as the canvas may have changed.
    point current;
    sdl::get_window_size(window_.get(), &current.x, &current.y);
    if (current != settings_.window_size)
        sdl::set_window_size(window_.get(), settings_.window_size.x, settings_.window_size.y);
    resize();
    return true;
}

void display_impl::sync_with_window() {
    point pixels;
    sdl::get_window_size_in_pixels(window_.get(), &pixels.x, &pixels.y);
    const std::uint32_t flags = sdl::get_window_flags(window_.get());
    // A full copy, because the lines below change settings_ in place and the old values are needed
    // to decide whether resize must run.
    const display_settings before = settings_;
    // Keeps the division below from dividing by zero. It drops remainders: 1281 x 721 pixels at
    // scale 2 ask for a canvas of 640 x 360.
    const std::int32_t scale = std::max(settings_.pixel_scale, 1);
    settings_.resize({pixels.x / scale, pixels.y / scale});
    settings_.fullscreen = (flags & sdl::window_fullscreen) != 0;
    settings_.maximized = (flags & sdl::window_maximized) != 0;
    if (!settings_.same_except_margins(before))
        resize();
}

// Uses the software driver's blit set-up whatever driver is open, so fills through this base get
// the same corners. When the set-up reports nothing to draw, the result is empty and fill returns
// without drawing.
std::optional<fixed_quad> make_quad(const rect<float>& destination, const rect<float>& source,
                                    const render_state& state) {
    fixed_quad quad;
    if (!software_driver::setup_blit(quad, destination, source, state))
        return std::nullopt;
    return quad;
}

}  // namespace tarvine::glimmora
