// window_manager_close WINDOW: asks the X client that owns the window (its id in decimal, as
// xdotool prints it, or in hexadecimal with "0x") to close it the way a window manager does when
// the player clicks the close button: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW.
// Xvfb runs no window manager to send it. Exit status 0 once the message is delivered to the X
// server, 1 with the reason on stderr when the window does not take part in that protocol or
// cannot be reached, 2 for a wrong command line.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <iostream>

namespace {

int wm_close_error_code = 0;

int wm_close_note_error(Display*, XErrorEvent* event) {
    wm_close_error_code = event->error_code;
    return 0;
}

bool wm_close_takes_part(Display* display, Window window, Atom delete_window) {
    Atom* protocols = nullptr;
    int count = 0;
    if (!XGetWMProtocols(display, window, &protocols, &count))
        return false;
    bool found = false;
    for (int i = 0; i < count; ++i)
        found = found || protocols[i] == delete_window;
    XFree(protocols);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: window_manager_close WINDOW\n";
        return 2;
    }
    char* end = nullptr;
    const unsigned long window = std::strtoul(argv[1], &end, 0);
    if (end == argv[1] || *end != '\0' || window == 0) {
        std::cerr << "window_manager_close: not a window id: " << argv[1] << "\n";
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::cerr << "window_manager_close: cannot open the X display\n";
        return 1;
    }
    // A window that is gone must fail the test with a reason, not end this program in Xlib.
    XSetErrorHandler(wm_close_note_error);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    if (!wm_close_takes_part(display, window, delete_window)) {
        std::cerr << "window_manager_close: window " << argv[1]
                  << " does not ask for WM_DELETE_WINDOW\n";
        XCloseDisplay(display);
        return 1;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(delete_window);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    if (wm_close_error_code != 0) {
        std::cerr << "window_manager_close: the X server refused the message (error "
                  << wm_close_error_code << ")\n";
        return 1;
    }
    return 0;
}
