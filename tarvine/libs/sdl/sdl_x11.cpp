// Xlib's headers define macros with common names (None, Success, Bool): this file is built on
// its own, never joined with others in a unity build.

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <string_view>

#include "tarvine/libs/sdl/sdl_platform.hpp"
#include "tarvine/libs/sdl/sdl_system.hpp"
#include "tarvine/libs/sdl/sdl_video.hpp"

namespace tarvine::sdl {

namespace {

int (*x11_previous_error_handler)(Display*, XErrorEvent*) = nullptr;
Display* x11_display = nullptr;
bool x11_window_lost = false;

// X reports errors when it next hears from the server: those of the lost window's last calls
// must arrive while the handler is in place, before SDL puts back X's own and closes the display.
void x11_take_pending_errors() {
    if (x11_display)
        XSync(x11_display, False);
    x11_display = nullptr;
    x11_window_lost = false;
}

int x11_on_error(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        if (!x11_window_lost) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        x11_window_lost = true;
    }
    // Once the window is gone, whatever else fails against it (OpenGL's own errors among them)
    // only follows from that: the quit is on its way.
    if (x11_window_lost)
        return 0;
    return x11_previous_error_handler ? x11_previous_error_handler(display, error) : 0;
}

}  // namespace

bool x11_display_answers() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}

void quit_when_window_is_destroyed(SDL_Window* window) {
    const char* driver = SDL_GetCurrentVideoDriver();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (x11_display || !window || !driver || std::string_view(driver) != "x11" ||
        !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    x11_display = info.info.x11.display;
    x11_previous_error_handler = XSetErrorHandler(x11_on_error);
    sdl_system::add_shutdown_callback(x11_take_pending_errors);
}

}  // namespace tarvine::sdl
