#pragma once

// The game's display set-up: the "display" settings section, the window and the game canvas as
// two render contexts, and the end of each frame.
//
// All game drawing uses canvas coordinates: a 640 by 480 picture, enlarged by the largest whole
// factor that fits the display (at least 1) and centred, with black margins. Main thread only.

#include <cstdint>
#include <functional>

#include "tarvine/glimmora/primitives.hpp"

struct SDL_Window;

namespace tarvine::glimmora {
class display;
struct display_settings;
struct render_context;
}  // namespace tarvine::glimmora

namespace tarvine::corvel {
class config_store;
}

namespace tarvine::corvel::display {

// The whole display, and the canvas within it. Both draw nowhere until the display is set up.
extern glimmora::render_context window_context;
extern glimmora::render_context canvas;

// The current display, or null.
glimmora::display* get();
// The current display's window, or null.
SDL_Window* sdl_window();
// Shows the finished frame, then fills the whole window with opaque black for the next.
void present();
// Called in each present with the finished frame still in the window, before it is shown: for
// a test that follows a whole run frame by frame. An empty function (the default) calls nothing.
void set_frame_observer(std::function<void()> observer);

// Reads the "display" section: "driver" (or, when that is empty, the old key "open_gl": "on"
// gives "opengl3", any other non-empty value "sdl", a name no driver registers, so that the
// display opens "software"), "scale" (a whole number clamped to 1..4 and to the largest window
// scale, with a log line when it changes: the size becomes 640 by 480 times it; anything else
// leaves the size), "target" (exactly "window" means windowed, anything else or nothing full
// screen).
void load_settings(glimmora::display_settings& settings);
void load_settings(glimmora::display_settings& settings, config_store& store);
// The largest window scale, 1 to 4, whose window (640 by 480 times it) fits the desktop's
// usable area; 0 when not even the canvas fits; 4 when SDL cannot tell the area.
std::int32_t largest_window_scale();
// The size of a window that shows the whole canvas on the desktop's usable area: the canvas
// times the largest whole scale up to 4 that fits, or when not even the canvas fits, the
// largest size of its shape that does (the picture is then shown smaller); the canvas when SDL
// cannot tell the area.
glimmora::point fitting_window_size(glimmora::point wanted);

// Writes "driver", "target" and "scale", each rewriting the file.
void save_settings(const glimmora::display_settings& settings);
void save_settings(const glimmora::display_settings& settings, config_store& store);

// Opens or re-opens the current display with the settings (full screen at the desktop size, a
// window that does not fit the desktop's usable area at the size that does) and sets both
// contexts up on it. Raises std::logic_error when there is no current display; the display's
// errors pass through.
void apply_settings(const glimmora::display_settings& settings);

// Where the canvas lies in a display of that logical size: enlarged by the largest whole factor
// that fits, or made smaller by the fraction that fits when the display is smaller than the
// canvas (scale numerator / denominator, in lowest terms), centred with the top-left corner at
// the offset.
struct canvas_placement {
    std::int32_t numerator;
    std::int32_t denominator;
    glimmora::point offset;
    bool operator==(const canvas_placement&) const = default;
};
canvas_placement place_canvas(glimmora::point size);

// Makes `whole` the window context and the canvas placed within its clip rectangle.
void set_contexts(const glimmora::render_context& whole);

}  // namespace tarvine::corvel::display
