#pragma once

// The display driver interface: what a driver turns the display's forwarded drawing into pixels
// with. All coordinates that reach a driver are window pixels (16.16 in vertices): the display
// has applied the pixel scale and the margins. A driver object keeps its copy of the calibrated
// settings and the window it made; the base destroys the window after the driver's own parts.
// The operations every driver inherits change an open window in place.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tarvine/glimmora/display_settings.hpp"
#include "tarvine/glimmora/primitives.hpp"
#include "tarvine/glimmora/render_state.hpp"

struct SDL_Window;

namespace tarvine::glimmora {

class bitmap;
class native_bitmap;

class display_impl {
public:
    display_impl(const display_impl&) = delete;
    display_impl& operator=(const display_impl&) = delete;
    virtual ~display_impl();

    // Called after the window or the settings changed. Does nothing unless a driver replaces it.
    virtual void resize();
    // A new record of this driver for the bitmap's data.
    virtual std::unique_ptr<native_bitmap> create_native_bitmap(const bitmap& b) = 0;
    // Unless a driver replaces it: an untextured quad of the area through draw_quad, its state's
    // transforms each applying the colour as a multiplier first (alpha unchanged); nothing when
    // the area does not fit 16.16.
    virtual void fill(const rect<float>& area, std::uint32_t color, const render_state& state);
    // Unless a driver replaces it: logs "Clipping not implemented yet." at warning level and
    // draws the whole quad.
    virtual void draw_quad_clipped(const fixed_quad& vertices, native_bitmap* source,
                                   const render_state& state, const rect<int>& clip);
    // Unless a driver replaces it: logs "Mesh rendering not implemented yet." at warning level
    // and draws nothing.
    virtual void draw_mesh(std::size_t vertex_count, const fixed_vertex* vertices,
                           std::size_t index_count, const std::uint16_t* indices,
                           native_bitmap* source, const render_state& state, const rect<int>& clip);
    // The source (or, with null, white through the state's transforms) onto the quad.
    virtual void draw_quad(const fixed_quad& vertices, native_bitmap* source,
                           const render_state& state) = 0;
    virtual void present() = 0;
    // The clear_flags bits.
    virtual void clear(unsigned flags) = 0;
    // The window's picture; the empty bitmap unless a driver replaces it.
    virtual bitmap read_pixels();
    // Does nothing unless a driver replaces it.
    virtual void render_reflection(const rect<int>& area, int line);

    // Takes the new settings in place where the window allows it: true when it did (and the
    // driver has been resized), false when a new driver object is needed (another driver,
    // another resizability, a window change SDL refused). Margins play no part in the choice.
    bool reopen(const display_settings& s);
    // The canvas becomes the size and the window that times the pixel scale; always true.
    bool resize_window(point canvas_size);
    // Takes the canvas size (the window's pixel size over the pixel scale), the full-screen and
    // the maximised state from the window, and resizes when the settings changed.
    void sync_with_window();

    const display_settings& settings() const { return settings_; }
    SDL_Window* window() const { return window_.get(); }
    // The window's title, in the settings too, so that a reopen with it changes nothing.
    void set_title(const std::string& title);

protected:
    explicit display_impl(const display_settings& settings);

    display_settings settings_;
    sdl::unique_window window_;  // made by the driver's constructor
};

// The corners of a rectangle draw, each value times 65536 truncated toward zero: the
// destination's top-left, top-right, bottom-right and bottom-left corners carrying the source's
// in the same order; the horizontal mirror exchanges the source's left and right, the vertical
// mirror its top and bottom, and then the axis swap moves the source back one corner (the
// top-left corner carries what the top-right would). None when a value is not a number or does
// not fit 16.16.
std::optional<fixed_quad> make_quad(const rect<float>& destination, const rect<float>& source,
                                    const render_state& state);

}  // namespace tarvine::glimmora
