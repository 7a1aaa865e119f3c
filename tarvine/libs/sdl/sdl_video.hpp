#pragma once

// Windows and display modes in the forms of the current SDL interface (display ids, boolean
// results, a closest full-screen mode asked by size and refresh rate), implemented on SDL2.
// Windows are counted while they live (sdl_testing.hpp). Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct SDL_Window;
struct SDL_Surface;

namespace tarvine::sdl {

// SDL's window flags, with SDL's values.
enum window_flags : std::uint32_t {
    window_fullscreen = 0x00000001,
    window_opengl = 0x00000002,
    window_resizable = 0x00000020,
    window_minimized = 0x00000040,
    window_maximized = 0x00000080,
    window_input_focus = 0x00000200,
    window_mouse_focus = 0x00000400,
};

// SDL's pixel format of 32-bit 0xAARRGGBB words.
inline constexpr std::uint32_t pixel_format_argb8888 = 0x16362004u;
// The same words with the top byte unused.
inline constexpr std::uint32_t pixel_format_xrgb8888 = 0x16161804u;

using display_id = int;

struct display_mode {
    display_id display = 0;
    std::uint32_t format = 0;  // 0: the display's own
    int width = 0;
    int height = 0;
    float pixel_density = 1.0f;  // SDL2 has no high-density modes: always 1
    float refresh_rate = 0.0f;   // Hz; 0 when unknown
};

// SDL2 numbers displays from 0 and has no other notion of a primary one.
display_id get_primary_display();
// None, with SDL's error text set, when the display cannot tell.
std::optional<display_mode> get_desktop_display_mode(display_id display);
// The full-screen mode of the display closest to the size (at least as large) and to the refresh
// rate (a high rate asks for the highest one there is); none when no mode is large enough.
std::optional<display_mode> get_closest_fullscreen_display_mode(display_id display, int width,
                                                                int height, float refresh_rate,
                                                                bool include_high_density_modes);
std::vector<display_mode> get_fullscreen_display_modes(display_id display);
// The width and height of the part of the display that windows may take (the desktop less its
// panels and docks, where the system says); none, with SDL's error text set, when the display
// cannot tell. A test may state it instead (sdl_testing.hpp).
std::optional<std::pair<int, int>> get_display_usable_size(display_id display);

// The name of the video driver SDL started ("x11", "wayland", "offscreen", "dummy"...); empty
// while video is not started.
std::string get_current_video_driver();

// On X11, a window destroyed under the program (not closed through the window manager) becomes
// a quit request: the drawing calls that follow fail against it, and X's default answer to
// that ends the process at once, losing what was not saved. Installed once, for the display of
// the window, until SDL shuts down; does nothing on other video drivers.
void quit_when_window_is_destroyed(SDL_Window* window);

// SDL's error text of the last failed call.
std::string get_error();

// Null when SDL cannot make it (SDL's error text says why). The position is left to SDL.
SDL_Window* create_window(const char* title, int width, int height, std::uint32_t flags);
// Null is ignored.
void destroy_window(SDL_Window* window);

struct window_deleter {
    void operator()(SDL_Window* window) const { destroy_window(window); }
};
using unique_window = std::unique_ptr<SDL_Window, window_deleter>;

// The display's place and size on the desktop, in screen pixels: x, y, width, height; none,
// with SDL's error text set, when the display cannot tell.
std::optional<std::array<int, 4>> get_display_bounds(display_id display);

// The mode the window takes in full screen.
bool set_window_fullscreen_mode(SDL_Window* window, const display_mode& mode);
bool set_window_fullscreen(SDL_Window* window, bool fullscreen);
void set_window_size(SDL_Window* window, int width, int height);
// The window's top-left corner on the desktop, in screen pixels.
void set_window_position(SDL_Window* window, int x, int y);
void get_window_position(SDL_Window* window, int* x, int* y);
// The window centred on its display.
void centre_window(SDL_Window* window);
void get_window_size(SDL_Window* window, int* width, int* height);
// The size of the window's drawable area in pixels (larger than its size on high-density
// screens).
void get_window_size_in_pixels(SDL_Window* window, int* width, int* height);
void set_window_minimum_size(SDL_Window* window, int width, int height);
void set_window_maximum_size(SDL_Window* window, int width, int height);
std::uint32_t get_window_flags(SDL_Window* window);
void set_window_title(SDL_Window* window, const char* title);
std::string get_window_title(SDL_Window* window);
void set_window_icon(SDL_Window* window, SDL_Surface* icon);
void raise_window(SDL_Window* window);
// Shows the pixels (0x00RRGGBB words, row after row, `width` by `height`) in the window through
// its own surface, with no renderer; what lies outside the window is cut off. False, with SDL's
// error text set, when SDL cannot.
bool show_window_pixels(SDL_Window* window, const std::uint32_t* pixels, int width, int height);

// Lets SDL gather pending events from the system.
void pump_events();

}  // namespace tarvine::sdl
