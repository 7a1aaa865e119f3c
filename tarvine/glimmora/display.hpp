#pragma once

// The window as a render target. A display owns one driver object made by a registered driver
// and forwards every draw to it after mapping canvas coordinates to window pixels: canvas point
// (x, y) lands on window pixel (x * pixel_scale - margins.x0, y * pixel_scale - margins.y0), for
// rectangles, vertices, clip rectangles and reflection lines alike. Opening tries the settings'
// driver, then "software", each down to pixel scale 1. The most recently constructed display is
// the current one. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarvine/glimmora/display_settings.hpp"
#include "tarvine/glimmora/render_target.hpp"

struct SDL_Window;

namespace tarvine::glimmora {

class display_impl;
class native_bitmap;

// The bits of display::window_state.
enum window_state_flags : unsigned {
    window_open = 1,
    window_minimized = 2,
    window_maximized = 4,
    window_input_focus = 8,
    window_mouse_focus = 16,
};

class display final : public render_target {
public:
    // Closed, with an empty title; becomes the current display.
    display();
    // The same, then open(s).
    explicit display(const display_settings& s);
    // Releases every native bitmap and the driver; no longer current.
    ~display() override;

    // The current display or null.
    static display* get_current();

    // Calibrates the settings to the desktop, then lets the open driver take them in place, or
    // else releases every native bitmap and the driver and tries the driver names in turn: the
    // settings' driver (when registered), then "software" (unless that was it), each at the
    // calibrated pixel scale and, while it raises glimmora::exception, at each lower one down to
    // 1, fitted anew to the desktop. Raises glimmora::exception when none opened (the display is
    // then closed); other errors of a driver pass through.
    void open(display_settings s);
    void close();
    bool is_open() const { return impl_ != nullptr; }
    // The open driver's calibrated settings, naming the driver opened. std::logic_error when
    // closed.
    const display_settings& settings() const;
    // The open driver, or null: for tests and benchmarks that read a driver's own counters.
    const display_impl* driver() const { return impl_.get(); }

    // When open: the canvas becomes the size (the window follows).
    void resize(point canvas_size);
    // When open: takes the window's size and state into the settings.
    void sync_with_window();
    // Called by the main loop when the window becomes active again; nothing to do.
    void restore();
    // window_state_flags; 0 when closed.
    unsigned window_state() const;
    void raise();
    SDL_Window* sdl_window() const;
    // Kept for later opens, and set on the open window.
    void set_title(const std::string& t);
    // The bitmap as the window's icon (transparency becomes SDL's alpha). Raises std::bad_alloc
    // when SDL cannot make the icon's surface.
    void set_icon(const bitmap& b);
    // The window's picture; the empty bitmap when closed.
    bitmap read_pixels() const;

    // The registered drivers' names, most recently registered first.
    static std::vector<std::string> driver_names();

    // --- Render target: nothing while closed (size (0, 0)).
    using render_target::draw;
    using render_target::fill;

    void clear(unsigned flags) override;
    // Nothing when either rectangle has no width or no height.
    void draw(const bitmap& source, const rect<float>& destination, const rect<float>& source_rect,
              const render_state& state) override;
    // The whole canvas when the area is absent.
    void fill(std::uint32_t color, const std::optional<rect<float>>& area,
              const render_state& state) override;
    void render_reflection(const rect<int>& area, int line) override;
    // Quads and meshes with a position that does not fit 16.16 in window pixels draw nothing.
    void draw_quad(const fixed_quad& vertices, const bitmap* source,
                   const render_state& state) override;
    void draw_quad_clipped(const fixed_quad& vertices, const bitmap* source,
                           const render_state& state, const rect<int>& clip) override;
    void draw_mesh(std::size_t vertex_count, const fixed_vertex* vertices, std::size_t index_count,
                   const std::uint16_t* indices, const bitmap* source, const render_state& state,
                   const rect<int>& clip) override;
    void present() override;
    // Frames presented while open, over every open and close of this display.
    std::uint64_t frames_presented() const { return frames_presented_; }
    // The canvas size.
    point size() const override;

private:
    // The bitmap's record of the open driver, made when it has none or one of another driver.
    native_bitmap* native_of(const bitmap* b);
    void destroy_driver();

    std::unique_ptr<display_impl> impl_;
    std::string title_;
    std::uint64_t frames_presented_ = 0;
};

// The primary display's desktop size, asked once per run; (640, 480) when SDL cannot tell,
// after logging SDL's error.
point desktop_size();

}  // namespace tarvine::glimmora
