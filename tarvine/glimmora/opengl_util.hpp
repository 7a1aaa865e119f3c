#pragma once

// The window and OpenGL context of the OpenGL display driver, and OpenGL's error codes as log
// lines and errors. Main thread only: the context belongs to the thread that made it.

#include <optional>
#include <utility>

#include "tarvine/glimmora/primitives.hpp"
#include "tarvine/libs/sdl/sdl_gl.hpp"
#include "tarvine/libs/sdl/sdl_render.hpp"
#include "tarvine/libs/sdl/sdl_video.hpp"

namespace tarvine::glimmora {

struct display_settings;

// The window and its context, made current; destroy the context first (as the pair does).
using opengl_window = std::pair<sdl::unique_window, sdl::unique_gl_context>;

// Asks for 8-bit red, green, blue and alpha, double buffering, a 16-bit depth buffer and an
// accelerated visual (the context version is the caller's), makes the window and the context,
// waits for the vertical retrace at each swap, loads the entry points and sets the fixed state
// (no depth test, no culling, the viewport over the window). Logs the cause and raises
// glimmora::exception when the window, the context or the entry points cannot be had, having
// released what it made.
opengl_window init_opengl(const display_settings& settings);

// Logs one line for the error code at error level: "%s: Invalid enum." and so on, or "%s:
// unknown error (%s)." with the code in decimal for codes outside the table; the prefix is
// "OpenGL error" when null.
void log_opengl_error(const char* prefix, unsigned code);

// Logs every pending OpenGL error (at most 32: without a context some implementations report
// one for ever); true when there was one.
bool log_opengl_errors(const char* prefix);
// The same, then raises glimmora::exception when there was an error.
void log_opengl_errors_and_throw(const char* prefix);

// (x0, y0, width, height) and back.
sdl::rect to_sdl_rect(const rect<int>& r);
std::optional<rect<int>> from_sdl_rect(const sdl::rect* r);

}  // namespace tarvine::glimmora
