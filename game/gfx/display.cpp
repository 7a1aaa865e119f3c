#include "game/gfx/display.hpp"

#include <algorithm>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "game/config/config.hpp"
#include "game/gfx/canvas.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/core/number_text.hpp"
#include "tarvine/core/process_clock.hpp"
#include "tarvine/glimmora/display.hpp"
#include "tarvine/glimmora/display_settings.hpp"
#include "tarvine/glimmora/render_context.hpp"
#include "tarvine/libs/sdl/sdl_video.hpp"

namespace tarvine::corvel::display {

using glimmora::point;

glimmora::render_context window_context;
glimmora::render_context canvas;

namespace {

constexpr std::int32_t display_max_scale = 4;

std::function<void()>& frame_observer_slot() {
    static std::function<void()> observer;
    return observer;
}

std::int64_t half_rounded_down(std::int64_t v) {
    return v >= 0 ? v / 2 : -((1 - v) / 2);
}

// How long the start took as a player sees it; the monotonic reading lets a script that started
// the program measure it to the millisecond (the process age counts whole clock ticks).
void log_first_frame() {
    const std::optional<std::int64_t> age = process_age_ms();
    log_message(2, "First frame presented %s ms after the process started (monotonic clock %s ms)",
                age ? std::to_string(*age) : std::string("?"), std::to_string(monotonic_ms()));
}

std::optional<point> display_usable_size() {
    const auto usable = sdl::get_display_usable_size(sdl::get_primary_display());
    if (!usable)
        return std::nullopt;
    return point{usable->first, usable->second};
}

// The largest whole scale up to 4 at which the canvas fits the area; 0 when it does not fit.
std::int32_t display_fitting_scale(point usable) {
    return std::clamp(std::min(usable.x / canvas_width, usable.y / canvas_height), 0,
                      display_max_scale);
}

// Why a stored scale was changed, for its log line.
std::string display_scale_reason(std::int32_t stored, const std::optional<point>& usable) {
    if (stored < 1)
        return "the smallest window";
    if (!usable)
        return "the largest window";
    return "the largest window that fits the desktop's usable area of " +
           std::to_string(usable->x) + "x" + std::to_string(usable->y);
}

}  // namespace

glimmora::display* get() {
    return glimmora::display::get_current();
}

SDL_Window* sdl_window() {
    const glimmora::display* d = get();
    return d ? d->sdl_window() : nullptr;
}

void present() {
    if (frame_observer_slot())
        frame_observer_slot()();
    if (glimmora::display* d = get()) {
        d->present();
        if (d->frames_presented() == 1)
            log_first_frame();
    }
    window_context.fill(0, glimmora::draw_mode::over);
}

void set_frame_observer(std::function<void()> observer) {
    frame_observer_slot() = std::move(observer);
}

void load_settings(glimmora::display_settings& settings) {
    load_settings(settings, game_config());
}

void load_settings(glimmora::display_settings& settings, config_store& store) {
    const config_section& section = store.section("display");
    const std::string driver = get_config_value(section, "driver");
    if (!driver.empty()) {
        settings.driver = driver;
    } else {
        const std::string open_gl = get_config_value(section, "open_gl");
        if (!open_gl.empty())
            settings.driver = open_gl == "on" ? "opengl3" : "sdl";
    }
    if (const auto scale = parse_int32(get_config_value(section, "scale"))) {
        // A desktop made smaller since, or a hand-edited file, must not leave the window's
        // edges (the status bar, the minimap) off the screen.
        const std::optional<point> usable = display_usable_size();
        // A desktop smaller than the canvas takes a window of scale 1, made smaller when it opens.
        const std::int32_t largest =
            usable ? std::max(display_fitting_scale(*usable), 1) : display_max_scale;
        const std::int32_t factor = std::clamp(*scale, 1, largest);
        if (factor != *scale)
            log_message(3, "Display setting scale=%s changed to %s (%sx%s), %s", *scale, factor,
                        canvas_width * factor, canvas_height * factor,
                        display_scale_reason(*scale, usable));
        settings.set_size({canvas_width * factor, canvas_height * factor});
    }
    settings.fullscreen = get_config_value(section, "target") != "window";
}

std::int32_t largest_window_scale() {
    const std::optional<point> usable = display_usable_size();
    return usable ? display_fitting_scale(*usable) : display_max_scale;
}

point fitting_window_size(point wanted) {
    const std::optional<point> usable = display_usable_size();
    if (!usable || (wanted.x <= usable->x && wanted.y <= usable->y))
        return wanted;
    if (const std::int32_t scale = display_fitting_scale(*usable); scale > 0)
        return {canvas_width * scale, canvas_height * scale};
    // Not even the canvas fits: the largest window of its shape that does, which the canvas
    // placement fills with the picture made smaller.
    const canvas_placement p = place_canvas(*usable);
    return {std::max(1, canvas_width * p.numerator / p.denominator),
            std::max(1, canvas_height * p.numerator / p.denominator)};
}

void save_settings(const glimmora::display_settings& settings) {
    save_settings(settings, game_config());
}

void save_settings(const glimmora::display_settings& settings, config_store& store) {
    config_section& section = store.section("display");
    store.set_value(section, "driver", settings.driver);
    store.set_value(section, "target", settings.fullscreen ? "full screen" : "window");
    // A window made smaller than the canvas to fit a small desktop is stored as scale 1.
    store.set_value(section, "scale",
                    std::to_string(std::max(1, settings.size().x / canvas_width)));
}

void apply_settings(const glimmora::display_settings& settings) {
    glimmora::display* d = get();
    if (!d)
        throw std::logic_error("There is no display to set up");
    glimmora::display_settings wanted = settings;
    if (wanted.fullscreen) {
        wanted.set_size(glimmora::desktop_size());
    } else if (const point fitting = fitting_window_size(wanted.size()); fitting != wanted.size()) {
        // A window larger than the desktop would hide the picture's edges off the screen.
        log_message(2, "A window of %sx%s does not fit the desktop: %sx%s instead", wanted.size().x,
                    wanted.size().y, fitting.x, fitting.y);
        wanted.set_size(fitting);
    }
    d->open(wanted);
    log_message(1, "Full screen = %s", d->settings().fullscreen ? "true" : "false");
    set_contexts(glimmora::render_context(*d));
}

canvas_placement place_canvas(point size) {
    std::int32_t numerator = std::max(1, std::min(size.y / canvas_height, size.x / canvas_width));
    std::int32_t denominator = 1;
    // A display smaller than the canvas shows all of it, made smaller by the fraction of the
    // side that is shortest for the canvas's shape.
    if (size.x > 0 && size.y > 0 && (size.x < canvas_width || size.y < canvas_height)) {
        const bool width_limits =
            std::int64_t{size.x} * canvas_height <= std::int64_t{size.y} * canvas_width;
        numerator = width_limits ? size.x : size.y;
        denominator = width_limits ? canvas_width : canvas_height;
        const std::int32_t common = std::gcd(numerator, denominator);
        numerator /= common;
        denominator /= common;
    }
    const auto offset = [&](std::int32_t side, std::int32_t canvas_side) {
        return static_cast<std::int32_t>(half_rounded_down(
            std::int64_t{side} - std::int64_t{canvas_side} * numerator / denominator));
    };
    return {numerator, denominator, {offset(size.x, canvas_width), offset(size.y, canvas_height)}};
}

void set_contexts(const glimmora::render_context& whole) {
    window_context = whole;
    canvas = whole;
    const glimmora::rect<int> area = canvas.clip_rect();
    const point size{area.x1 - area.x0, area.y1 - area.y0};
    log_message(1, "Canvas size: %s", size);
    const canvas_placement p = place_canvas(size);
    log_message(1, "Canvas placed at %s, scaled by %s/%s", p.offset, p.numerator, p.denominator);
    canvas.clip(p.offset.x, p.offset.y, p.offset.x + canvas_width * p.numerator / p.denominator,
                p.offset.y + canvas_height * p.numerator / p.denominator);
    canvas.translate(p.offset.x, p.offset.y);
    canvas.scale(glimmora::render_context::rational(p.numerator, p.denominator));
}

}  // namespace tarvine::corvel::display
