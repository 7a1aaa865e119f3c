#pragma once

// What a display should be: canvas size and its limits, window or full screen, pixel scale,
// driver and title; calibrated to the screen's resolution before the display opens, which works
// out the pixel scale, the window size and the margins that centre the scaled canvas. A canvas
// point (x, y) lands on window pixel (x * pixel_scale - margins.x0, y * pixel_scale -
// margins.y0). A plain value, copied freely.

#include <cstdint>
#include <string>

#include "tarvine/glimmora/primitives.hpp"
#include "tarvine/libs/sdl/sdl_video.hpp"

namespace tarvine::glimmora {

struct display_settings {
    // Canvas, minimum and maximum all `size`; every other field its default.
    display_settings(std::int32_t width, std::int32_t height);
    explicit display_settings(point size);

    point size() const { return canvas_size; }
    point min_size() const { return canvas_min; }
    point max_size() const { return canvas_max; }
    // A fixed canvas of that size.
    void set_size(point s);
    // The canvas becomes s and the window s times the pixel scale.
    void resize(point s);
    // A size or maximum of (0, 0) stands for (65535, 65535): as large as fits.
    void set_size_range(point min, point size, point max);
    // True unless canvas, minimum and maximum are all equal.
    bool resizable() const;
    // Off: minimum and maximum become the canvas. On, for a fixed canvas: (1, 1) to
    // (65535, 65535).
    void set_resizable(bool r);
    // Margins from the leftover screen pixels: the extra pixel of an odd leftover goes right or
    // to the bottom.
    void set_margins(point leftover);

    // Chooses the pixel scale for a screen of that resolution (Windowed: the requested one,
    // lowered until the minimum canvas fits. Full screen: the largest at which the canvas fits
    // when auto_scale is on, else the requested one lowered until the canvas fits), then fits
    // the rest to it as fit_to does. Logs the settings before and after at information level.
    // A pixel scale below 1 is taken as 1 and a canvas side below 1 as 1 in the measures.
    void calibrate(point resolution);
    // The canvas, the window size and the margins for the current pixel scale: the part of
    // calibrate after the scale is chosen, for retrying a display at a lower scale.
    void fit_to(point resolution);

    // A window made from calibrated settings: full screen in the closest display mode of the
    // window size, maximised or resizable as the settings say, with the extra SDL window flags.
    // Null when SDL cannot make it or no full-screen mode fits (after logging why).
    sdl::unique_window create_window(std::uint32_t extra_flags) const;

    // All fields but the margins.
    bool same_except_margins(const display_settings& other) const;
    bool operator==(const display_settings&) const = default;

    point canvas_size;
    point canvas_min;
    point canvas_max;
    point window_size;  // in screen pixels; set by calibrate
    // Screen pixels between the scaled canvas and the window's edges: x0 and y0 minus the left
    // and top margins, x1 and y1 the right and bottom ones.
    rect<int> margins;
    std::int32_t pixel_scale = 1;
    std::string driver = "opengl3";
    bool fullscreen = false;
    bool maximized = false;
    std::string title;
    bool auto_scale = true;  // in full screen, the largest pixel scale that fits
};

}  // namespace tarvine::glimmora
