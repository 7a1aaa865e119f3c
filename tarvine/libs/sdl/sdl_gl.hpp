#pragma once

// SDL's OpenGL calls: frame-buffer and context attributes, contexts and buffer swaps. Contexts
// are counted while they live (sdl_testing.hpp). Main thread only.

#include <memory>

struct SDL_Window;

namespace tarvine::sdl {

// SDL_GLContext.
using gl_context = void*;

// The attributes the engine sets; SDL takes them before the window is made.
enum class gl_attribute {
    red_size,
    green_size,
    blue_size,
    alpha_size,
    doublebuffer,
    depth_size,
    accelerated_visual,
    context_major_version,
    context_minor_version,
};

bool gl_set_attribute(gl_attribute attribute, int value);

// Made current on the window as well. Null when SDL cannot make it.
gl_context gl_create_context(SDL_Window* window);
// Null is ignored.
void gl_destroy_context(gl_context context);
// The context becomes the calling thread's current one, on the window; false when SDL refuses.
bool gl_make_current(SDL_Window* window, gl_context context);

// 1 waits for the vertical retrace at each swap, 0 does not.
bool gl_set_swap_interval(int interval);
void gl_swap_window(SDL_Window* window);

struct gl_context_deleter {
    void operator()(gl_context context) const { gl_destroy_context(context); }
};
using unique_gl_context = std::unique_ptr<void, gl_context_deleter>;

}  // namespace tarvine::sdl
