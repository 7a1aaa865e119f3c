#include "game/gfx/display.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "game/config/config.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/core/number_text.hpp"
#include "tarvine/glimmora/display.hpp"
#include "tarvine/glimmora/display_settings.hpp"
#include "tarvine/glimmora/render_context.hpp"

namespace tarvine::corvel::display {

using glimmora::point;

glimmora::render_context window_context;
glimmora::render_context canvas;

namespace {

constexpr std::int32_t canvas_width = 640;
constexpr std::int32_t canvas_height = 480;

std::function<void()>& frame_observer_slot() {
    static std::function<void()> observer;
    return observer;
}

std::int64_t half_rounded_down(std::int64_t v) {
    return v >= 0 ? v / 2 : -((1 - v) / 2);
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
    if (glimmora::display* d = get())
        d->present();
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
        const std::int32_t factor = std::clamp(*scale, 1, 4);
        settings.set_size({canvas_width * factor, canvas_height * factor});
    }
    settings.fullscreen = get_config_value(section, "target") != "window";
}

void save_settings(const glimmora::display_settings& settings) {
    save_settings(settings, game_config());
}

void save_settings(const glimmora::display_settings& settings, config_store& store) {
    config_section& section = store.section("display");
    store.set_value(section, "driver", settings.driver);
    store.set_value(section, "target", settings.fullscreen ? "full screen" : "window");
    store.set_value(section, "scale", std::to_string(settings.size().x / canvas_width));
}

void apply_settings(const glimmora::display_settings& settings) {
    glimmora::display* d = get();
    if (!d)
        throw std::logic_error("There is no display to set up");
    glimmora::display_settings wanted = settings;
    if (wanted.fullscreen)
        wanted.set_size(glimmora::desktop_size());
    d->open(wanted);
    log_message(1, "Full screen = %s", d->settings().fullscreen ? "true" : "false");
    set_contexts(glimmora::render_context(*d));
}

canvas_placement place_canvas(point size) {
    // A display smaller than the canvas still shows it unscaled, centred and cut at the edges.
    const std::int32_t factor =
        std::max(1, std::min(size.y / canvas_height, size.x / canvas_width));
    return {factor,
            {static_cast<std::int32_t>(
                 half_rounded_down(std::int64_t{size.x} - std::int64_t{canvas_width} * factor)),
             static_cast<std::int32_t>(
                 half_rounded_down(std::int64_t{size.y} - std::int64_t{canvas_height} * factor))}};
}

void set_contexts(const glimmora::render_context& whole) {
    window_context = whole;
    canvas = whole;
    const glimmora::rect<int> area = canvas.clip_rect();
    const point size{area.x1 - area.x0, area.y1 - area.y0};
    log_message(1, "Canvas size: %s", size);
    const canvas_placement p = place_canvas(size);
    canvas.clip(p.offset.x, p.offset.y, p.offset.x + canvas_width * p.factor,
                p.offset.y + canvas_height * p.factor);
    canvas.translate(p.offset.x, p.offset.y);
    canvas.scale(glimmora::render_context::rational(p.factor));
}

}  // namespace tarvine::corvel::display
