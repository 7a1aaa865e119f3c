/*
 * Wraps SDL2's OpenGL calls and turns its zero-for-success results into true. Attributes go in
 * before the window is made; a context is then created on the window, made current where needed
 * and used for swaps. Creation and destruction also report to the test counters.
 */
#include "tarvine/libs/sdl/sdl_gl.hpp"

#include <SDL.h>

#include "tarvine/libs/sdl/sdl_testing.hpp"

namespace tarvine::sdl {

namespace {

SDL_GLattr sdl_gl_to_sdl(gl_attribute attribute) {
    switch (attribute) {
        case gl_attribute::red_size:
            return SDL_GL_RED_SIZE;
        case gl_attribute::green_size:
            return SDL_GL_GREEN_SIZE;
        case gl_attribute::blue_size:
            return SDL_GL_BLUE_SIZE;
        case gl_attribute::alpha_size:
            return SDL_GL_ALPHA_SIZE;
        case gl_attribute::doublebuffer:
            return SDL_GL_DOUBLEBUFFER;
        case gl_attribute::depth_size:
            return SDL_GL_DEPTH_SIZE;
        case gl_attribute::accelerated_visual:
            return SDL_GL_ACCELERATED_VISUAL;
        case gl_attribute::context_major_version:
            return SDL_GL_CONTEXT_MAJOR_VERSION;
        case gl_attribute::context_minor_version:
            break;
    }
    // Shared by the last case and the path after the switch, so a new attribute without its own
    // case would set the minor version.
    return SDL_GL_CONTEXT_MINOR_VERSION;
}

}  // namespace

bool gl_set_attribute(gl_attribute attribute, int value) {
    return SDL_GL_SetAttribute(sdl_gl_to_sdl(attribute), value) == 0;
}

gl_context gl_create_context(SDL_Window* window) {
    // Asked before SDL is called, so an injected failure makes no context and counts none.
    if (detail::take_injected_failure(creation::gl_context))
        return nullptr;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context)
        detail::count_created(creation::gl_context);
    return context;
}

void gl_destroy_context(gl_context context) {
    // Returning early keeps the count level: a failed creation was never counted as created.
    if (!context)
        return;
    SDL_GL_DeleteContext(context);
    detail::count_destroyed(creation::gl_context);
}

bool gl_make_current(SDL_Window* window, gl_context context) {
    return SDL_GL_MakeCurrent(window, context) == 0;
}

bool gl_set_swap_interval(int interval) {
    return SDL_GL_SetSwapInterval(interval) == 0;
}

void gl_swap_window(SDL_Window* window) {
    SDL_GL_SwapWindow(window);
}

}  // namespace tarvine::sdl
