#pragma once

// What tests see and steer of the SDL layer: the number of windows, renderers and OpenGL
// contexts alive, and made-up failures of the calls that create windows, renderers, textures
// and contexts, so that the recovery paths of their callers can be exercised on any video
// driver; the pointer moved into a window, where a video driver tracks it; the desktop's usable
// size, which the dummy video driver fixes at its one mode; and the requests to bring a window to
// the front. Main thread only, like the calls themselves.

#include <optional>
#include <utility>

struct SDL_Window;

namespace tarvine::sdl {

int live_windows();
int live_renderers();
int live_gl_contexts();

enum class creation { window, renderer, texture, gl_context };

// The next `count` calls that create that kind of object fail as SDL's would: they return null
// and SDL's error text reads "Injected failure.". A count of 0 cancels what is left.
void inject_failures(creation kind, int count);

// Moves the mouse pointer to (x, y) in the window, as a user would.
void move_mouse_into(SDL_Window* window, int x, int y);

// Every display's usable size reads (width, height) until the test states none again; a
// stated size holds with or without SDL's video started.
void state_usable_size(std::optional<std::pair<int, int>> size);

// How often raise_window asked for the window to come to the front: no video driver reports
// whether it did, and the dummy driver ignores the request.
int raise_requests(SDL_Window* window);

namespace detail {
std::optional<std::pair<int, int>> stated_usable_size();
// True, with SDL's error text set, when an injected failure of that kind is due.
bool take_injected_failure(creation kind);
void count_created(creation kind);
void count_destroyed(creation kind);
void count_raise_request(SDL_Window* window);
}  // namespace detail

}  // namespace tarvine::sdl
