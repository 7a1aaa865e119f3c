/*
 * Works out canvas, pixel scale, window size and margins for a screen resolution and opens an SDL
 * window from them. calibrate chooses the scale and hands it to fit_to, which derives the other
 * values from it; create_window reads those results, so it has to run afterwards. Whether the
 * window is resizable has no flag of its own: it follows from the minimum, current and maximum
 * canvas differing.
 */
#include "tarvine/glimmora/display_settings.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "tarvine/core/log.hpp"

namespace tarvine::glimmora {

namespace {

constexpr point largest_canvas{65535, 65535};

std::int32_t display_settings_saturated(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The 64-bit scale widens each product before the clamp, so 65535 * 65535 = 4294836225 comes out
// as 2147483647 instead of overflowing.
point scaled(point p, std::int64_t scale) {
    return {display_settings_saturated(p.x * scale), display_settings_saturated(p.y * scale)};
}

// a / b rounded down and up; b is 2.
std::int32_t half_down(std::int32_t a) {
    // Division truncates toward zero, so a negative value is lowered by one first: -3 gives -4 / 2
    // = -2. Widening keeps that subtraction from overflowing at the smallest 32-bit value.
    return static_cast<std::int32_t>(std::int64_t{a} >= 0 ? a / 2 : (std::int64_t{a} - 1) / 2);
}
std::int32_t half_up(std::int32_t a) {
    // Taking the rest instead of rounding separately makes the two halves add up to a: 5 splits
    // into 2 and 3.
    return static_cast<std::int32_t>(std::int64_t{a} - half_down(a));
}

// The largest scale, at least 1, at which `canvas` fits in `resolution`; a canvas side below 1
// counts as 1, so the answer stays finite.
std::int64_t fitting_scale(point canvas, point resolution) {
    const std::int64_t x = resolution.x / std::max(canvas.x, 1);
    const std::int64_t y = resolution.y / std::max(canvas.y, 1);
    // The tighter axis decides: a 320x200 canvas on 1920x1080 allows 6 across and 5 down, so 5.
    return std::max<std::int64_t>(1, std::min(x, y));
}

const char* mode_text(bool fullscreen) {
    return fullscreen ? "full screen" : "windowed";
}

}  // namespace

display_settings::display_settings(std::int32_t width, std::int32_t height)
    : display_settings(point{width, height}) {}

display_settings::display_settings(point size)
    : canvas_size(size), canvas_min(size), canvas_max(size) {}

void display_settings::set_size(point s) {
    canvas_size = canvas_min = canvas_max = s;
}

void display_settings::resize(point s) {
    // The limits and margins stay as they were; s is not clamped to the limits.
    canvas_size = s;
    window_size = scaled(s, pixel_scale);
}

void display_settings::set_size_range(point min, point size, point max) {
    canvas_min = min;
    canvas_size = size == point{} ? largest_canvas : size;
    canvas_max = max == point{} ? largest_canvas : max;
}

bool display_settings::resizable() const {
    return !(canvas_min == canvas_size && canvas_size == canvas_max);
}

void display_settings::set_resizable(bool r) {
    // Returning here keeps the existing limits of a canvas that is already resizable, which would
    // otherwise be widened to the full range.
    if (r == resizable())
        return;
    if (r) {
        canvas_min = {1, 1};
        canvas_max = largest_canvas;
    } else {
        canvas_min = canvas_max = canvas_size;
    }
}

void display_settings::set_margins(point leftover) {
    // The near edges are stored negated because drawing subtracts them: a leftover of 5 gives x0 =
    // -2 and x1 = 3, so canvas column 0 lands on window column 2.
    margins = {-half_down(leftover.x), -half_down(leftover.y), half_up(leftover.x),
               half_up(leftover.y)};
}

void display_settings::calibrate(point resolution) {
    log_message(2, "Calibrating display settings %s %s %s x%s %s for resolution %s", canvas_min,
                canvas_size, canvas_max, pixel_scale, mode_text(fullscreen), resolution);
    std::int64_t scale = std::max(pixel_scale, 1);
    // Windowed, only the minimum canvas has to fit, since fit_to can shrink the canvas itself. A
    // requested scale of 3 with a 640x480 minimum on 1280x1024 drops to 2.
    if (!fullscreen)
        scale = std::min(scale, fitting_scale(canvas_min, resolution));
    else if (auto_scale)
        scale = fitting_scale(canvas_size, resolution);
    else
        scale = std::min(scale, fitting_scale(canvas_size, resolution));
    pixel_scale = static_cast<std::int32_t>(scale);
    // fit_to reads pixel_scale, so the chosen scale must be stored before this call.
    fit_to(resolution);
    log_message(2, "Calibrated display settings to %s %s %s x%s %s at %s", canvas_min, canvas_size,
                canvas_max, pixel_scale, mode_text(fullscreen), window_size);
    log_message(2, "Margins = %s", margins);
}

void display_settings::fit_to(point resolution) {
    pixel_scale = std::max(pixel_scale, 1);
    const std::int32_t s = pixel_scale;
    if (!fullscreen) {
        // The minimum is applied last and so wins over the resolution when both cannot be met.
        canvas_size.x = std::max(std::min(canvas_size.x, resolution.x / s), canvas_min.x);
        canvas_size.y = std::max(std::min(canvas_size.y, resolution.y / s), canvas_min.y);
        window_size = scaled(canvas_size, s);
    } else if (auto_scale) {
        window_size = resolution;
        // The canvas grows or shrinks to fill the screen, up to its maximum. At scale 3 on a width
        // of 1366, a large enough maximum gives 455 columns, a picture of 1365 and one leftover
        // pixel.
        canvas_size.x = std::min(canvas_max.x, resolution.x / s);
        canvas_size.y = std::min(canvas_max.y, resolution.y / s);
    } else {
        // The full-screen mode is the scaled canvas, so the picture fills it exactly.
        window_size = scaled(canvas_size, s);
    }
    const point picture = scaled(canvas_size, s);
    // Just the auto-scaled full-screen branch can leave a remainder; in the others the window
    // equals the picture and the margins become zero.
    set_margins({display_settings_saturated(std::int64_t{window_size.x} - picture.x),
                 display_settings_saturated(std::int64_t{window_size.y} - picture.y)});
}

sdl::unique_window display_settings::create_window(std::uint32_t extra_flags) const {
    std::uint32_t flags = extra_flags;
    if (fullscreen)
        flags |= sdl::window_fullscreen;
    if (maximized)
        flags |= sdl::window_maximized;
    if (resizable())
        flags |= sdl::window_resizable;
    log_message(2, "Creating window \"%s\"...", title);
    sdl::unique_window window(
        sdl::create_window(title.c_str(), window_size.x, window_size.y, flags));
    if (!window)
        return window;
    if (fullscreen) {
        const sdl::display_id display = sdl::get_primary_display();
        // A refresh rate above every real one makes SDL prefer the highest at that size.
        const auto mode = sdl::get_closest_fullscreen_display_mode(display, window_size.x,
                                                                   window_size.y, 1000.0f, true);
        if (!mode || !sdl::set_window_fullscreen_mode(window.get(), *mode)) {
            // The error text is read before the modes are listed, as a further SDL call may
            // replace it.
            log_message(4, "Failed to set display mode: %s", sdl::get_error());
            const auto modes = sdl::get_fullscreen_display_modes(display);
            log_message(2, "%s available display modes:", modes.size());
            for (const auto& m : modes)
                log_message(2, "  %sx%s %sHz", m.width, m.height, m.refresh_rate);
            window.reset();
        }
    } else if (resizable()) {
        // The limits are kept in canvas units, while SDL wants window units, hence the scaling.
        const point min = scaled(canvas_min, pixel_scale), max = scaled(canvas_max, pixel_scale);
        sdl::set_window_minimum_size(window.get(), min.x, min.y);
        sdl::set_window_maximum_size(window.get(), max.x, max.y);
    }
    return window;
}

bool display_settings::same_except_margins(const display_settings& other) const {
    display_settings copy = other;
    // Equalising the margins and using the defaulted comparison means a newly added field is
    // compared without a change here.
    copy.margins = margins;
    return *this == copy;
}

}  // namespace tarvine::glimmora
