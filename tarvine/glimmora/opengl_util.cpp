/*
 * Sets up the window and context for OpenGL drawing, turns GL's pending errors into log lines or
 * an exception, and converts rectangles between corner form and SDL's origin and size form. Setup
 * runs in a fixed order: attributes, window, context, entry points, then GL state, each step
 * relying on the one before. Failures are logged before they are thrown.
 */
#include "tarvine/glimmora/opengl_util.hpp"

#include <GL/glew.h>

#include <boost/throw_exception.hpp>

#include "tarvine/core/log.hpp"
#include "tarvine/glimmora/display_settings.hpp"
#include "tarvine/glimmora/exception.hpp"

namespace tarvine::glimmora {

namespace {

constexpr int max_errors_logged = 32;

[[noreturn]] void fail(const char* cause) {
    log_message(4, cause);
    BOOST_THROW_EXCEPTION(exception());
}

// Returns a format whose one %s takes the prefix, or null for a code outside the table, which
// sends log_opengl_error to its numeric form.
const char* error_text(unsigned code) {
    switch (code) {
        case GL_INVALID_ENUM:
            return "%s: Invalid enum.";
        case GL_INVALID_VALUE:
            return "%s: Invalid value.";
        case GL_INVALID_OPERATION:
            return "%s: Invalid operation.";
        case GL_STACK_OVERFLOW:
            return "%s: Stack overflow.";
        case GL_STACK_UNDERFLOW:
            return "%s: Stack underflow.";
        case GL_OUT_OF_MEMORY:
            return "%s: Out of memory.";
        case GL_TABLE_TOO_LARGE:
            return "%s: Table too large.";
        default:
            return nullptr;
    }
}

}  // namespace

opengl_window init_opengl(const display_settings& settings) {
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    sdl::gl_set_attribute(sdl::gl_attribute::red_size, 8);
    sdl::gl_set_attribute(sdl::gl_attribute::green_size, 8);
    sdl::gl_set_attribute(sdl::gl_attribute::blue_size, 8);
    sdl::gl_set_attribute(sdl::gl_attribute::alpha_size, 8);
    sdl::gl_set_attribute(sdl::gl_attribute::doublebuffer, 1);
    // Nothing tests depth, and with a depth buffer Mesa's software rasteriser leaves its fast
    // path for unblended copies.
    sdl::gl_set_attribute(sdl::gl_attribute::depth_size, 0);
    sdl::gl_set_attribute(sdl::gl_attribute::accelerated_visual, 1);

    // Owns each piece as soon as it exists, so a throw further down releases whatever was made.
    opengl_window made;
    made.first = settings.create_window(sdl::window_opengl);
    if (!made.first)
        fail("Failed to open window.");
    made.second.reset(sdl::gl_create_context(made.first.get()));
    if (!made.second)
        fail("Failed to create OpenGL context.");
    sdl::gl_set_swap_interval(1);

    // Needs the context to be current, and has to come before the GL calls below.
    const GLenum e = glewInit();
    if (e == GLEW_ERROR_NO_GLX_DISPLAY) {
        // SDL made the context through EGL: GLEW has loaded the entry points all the same.
        log_message(1, "GLEW found no GLX display; the context is used as it is.");
    } else if (e != GLEW_OK) {
        log_message(4, "Failed to initialize glew, error = %s.", e);
        BOOST_THROW_EXCEPTION(exception());
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glViewport(0, 0, settings.window_size.x, settings.window_size.y);
    return made;
}

void log_opengl_error(const char* prefix, unsigned code) {
    const char* shown = prefix ? prefix : "OpenGL error";
    if (const char* text = error_text(code))
        log_message(4, text, shown);
    else
        log_message(4, "%s: unknown error (%s).", shown, code);
}

bool log_opengl_errors(const char* prefix) {
    // glGetError returns and clears one error at a time, so the queue is read until it is empty.
    // After 32 lines the loop gives up and reports true.
    for (int logged = 0; logged < max_errors_logged; ++logged) {
        const GLenum code = glGetError();
        if (code == GL_NO_ERROR)
            return logged > 0;
        log_opengl_error(prefix, code);
    }
    return true;
}

void log_opengl_errors_and_throw(const char* prefix) {
    if (log_opengl_errors(prefix))
        BOOST_THROW_EXCEPTION(exception());
}

// Corners (10, 20) and (30, 60) become origin (10, 20), width 20 and height 40.
sdl::rect to_sdl_rect(const rect<int>& r) {
    return {r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
}

// A null pointer stands for no rectangle and gives an empty optional.
std::optional<rect<int>> from_sdl_rect(const sdl::rect* r) {
    if (!r)
        return std::nullopt;
    return rect<int>{r->x, r->y, r->x + r->w, r->y + r->h};
}

}  // namespace tarvine::glimmora
