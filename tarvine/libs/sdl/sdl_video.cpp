/*
 * Puts SDL2's window and display calls behind the layer's interface: status codes of 0 become true
 * or a filled optional, and SDL_DisplayMode is translated to and from display_mode by two private
 * converters. create_window and destroy_window keep the live count for tests, so a window made by
 * one must end through the other. Tests can also step in ahead of SDL, with an injected creation
 * failure or a stated usable size.
 */
#include "tarvine/libs/sdl/sdl_video.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "tarvine/libs/sdl/sdl_testing.hpp"

namespace tarvine::sdl {

// The header writes these numbers out without including SDL. Flags and formats then pass between
// the two unconverted, so a value that differed would silently mean something else; here it stops
// the build.
static_assert(std::uint32_t{window_fullscreen} == std::uint32_t{SDL_WINDOW_FULLSCREEN});
static_assert(std::uint32_t{window_opengl} == std::uint32_t{SDL_WINDOW_OPENGL});
static_assert(std::uint32_t{window_resizable} == std::uint32_t{SDL_WINDOW_RESIZABLE});
static_assert(std::uint32_t{window_minimized} == std::uint32_t{SDL_WINDOW_MINIMIZED});
static_assert(std::uint32_t{window_maximized} == std::uint32_t{SDL_WINDOW_MAXIMIZED});
static_assert(std::uint32_t{window_input_focus} == std::uint32_t{SDL_WINDOW_INPUT_FOCUS});
static_assert(std::uint32_t{window_mouse_focus} == std::uint32_t{SDL_WINDOW_MOUSE_FOCUS});
static_assert(pixel_format_argb8888 == SDL_PIXELFORMAT_ARGB8888);
// SDL_PIXELFORMAT_RGB888 is SDL2's older name for the 32-bit format with an unused top byte, not a
// packed 24-bit one.
static_assert(pixel_format_xrgb8888 == SDL_PIXELFORMAT_RGB888);

namespace {

// SDL reports an unknown refresh rate as 0, which display_mode gives the same meaning, so it needs
// no special case.
display_mode sdl_video_from_sdl(display_id display, const SDL_DisplayMode& mode) {
    return {display, mode.format, mode.w, mode.h, 1.0f, static_cast<float>(mode.refresh_rate)};
}

// Rounds the rate to the nearest whole hertz: 59.94 becomes 60, while 0.4, a negative rate or a
// NaN becomes 0, SDL's "unspecified". As a float the limit is 2147483648 and the next float below
// it is 2147483520, so whatever reaches the cast fits an int.
SDL_DisplayMode sdl_video_to_sdl(const display_mode& mode) {
    SDL_DisplayMode m{};
    // Zeroed because SDL_DisplayMode also holds a driver pointer that display_mode has no value
    // for.
    m.format = mode.format;
    m.w = mode.width;
    m.h = mode.height;
    // SDL2 counts whole hertz; rates past the int range ask for the highest anyway.
    m.refresh_rate = mode.refresh_rate >= 2147483647.0f ? 2147483647
                     : mode.refresh_rate > 0.0f ? static_cast<int>(std::lround(mode.refresh_rate))
                                                : 0;
    return m;
}

}  // namespace

display_id get_primary_display() {
    return 0;
}

std::optional<display_mode> get_desktop_display_mode(display_id display) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(display, &mode) != 0)
        return std::nullopt;
    return sdl_video_from_sdl(display, mode);
}

// The last parameter has no name because it changes nothing: every mode handed out here has a
// density of 1.
std::optional<display_mode> get_closest_fullscreen_display_mode(display_id display, int width,
                                                                int height, float refresh_rate,
                                                                bool) {
    // Format 0 and a rate of 0 count as unspecified, and SDL then matches against the desktop's
    // own.
    const SDL_DisplayMode wanted =
        sdl_video_to_sdl({display, 0, width, height, 1.0f, refresh_rate});
    SDL_DisplayMode closest;
    if (SDL_GetClosestDisplayMode(display, &wanted, &closest) == nullptr)
        return std::nullopt;
    return sdl_video_from_sdl(display, closest);
}

std::vector<display_mode> get_fullscreen_display_modes(display_id display) {
    std::vector<display_mode> modes;
    // A failure gives a negative count, so the loop does not run and the list comes back empty.
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        // A mode that SDL cannot describe is left out, so a position in the result need not be
        // SDL's mode index.
        if (SDL_GetDisplayMode(display, i, &mode) == 0)
            modes.push_back(sdl_video_from_sdl(display, mode));
    }
    return modes;
}

std::optional<std::pair<int, int>> get_display_usable_size(display_id display) {
    // Looked at before SDL and whatever the display id, which is why a stated size holds even
    // without video.
    if (const auto stated = detail::stated_usable_size())
        return stated;
    SDL_Rect bounds;
    if (SDL_GetDisplayUsableBounds(display, &bounds) != 0)
        return std::nullopt;
    return std::pair{bounds.w, bounds.h};
}

std::string get_current_video_driver() {
    const char* name = SDL_GetCurrentVideoDriver();
    // SDL answers null while no driver runs, and a std::string must not be built from null.
    return name ? name : "";
}

std::string get_error() {
    return SDL_GetError();
}

SDL_Window* create_window(const char* title, int width, int height, std::uint32_t flags) {
    // Comes before the SDL call, so an injected failure makes no window and leaves the live count
    // alone.
    if (detail::take_injected_failure(creation::window))
        return nullptr;
    SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          width, height, flags);
    if (window)
        detail::count_created(creation::window);
    return window;
}

void destroy_window(SDL_Window* window) {
    // Returning early also protects the count, which would otherwise drop for a window that never
    // existed.
    if (!window)
        return;
    SDL_DestroyWindow(window);
    detail::count_destroyed(creation::window);
}

std::optional<std::array<int, 4>> get_display_bounds(display_id display) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(display, &bounds) != 0)
        return std::nullopt;
    return std::array<int, 4>{bounds.x, bounds.y, bounds.w, bounds.h};
}

bool set_window_fullscreen_mode(SDL_Window* window, const display_mode& mode) {
    // Only format, size and rate reach SDL; the display and density of the mode are dropped, as
    // SDL_DisplayMode has no place for them.
    const SDL_DisplayMode m = sdl_video_to_sdl(mode);
    return SDL_SetWindowDisplayMode(window, &m) == 0;
}

bool set_window_fullscreen(SDL_Window* window, bool fullscreen) {
    // SDL_WINDOW_FULLSCREEN asks for a true mode change, to the mode given to
    // set_window_fullscreen_mode, unlike SDL_WINDOW_FULLSCREEN_DESKTOP, which keeps the desktop's.
    // 0 returns to a plain window.
    return SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN : 0) == 0;
}

void set_window_size(SDL_Window* window, int width, int height) {
    SDL_SetWindowSize(window, width, height);
}

void set_window_position(SDL_Window* window, int x, int y) {
    SDL_SetWindowPosition(window, x, y);
}

void get_window_position(SDL_Window* window, int* x, int* y) {
    SDL_GetWindowPosition(window, x, y);
}

bool show_window_pixels(SDL_Window* window, const std::uint32_t* pixels, int width, int height) {
    // The window system's own image, not a renderer SDL would otherwise make for the surface:
    // these windows show while OpenGL may be slow or missing, and nothing else takes a window
    // surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Asked for on each call and not kept: SDL owns the surface and makes it invalid when the
    // window is resized.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface)
        return false;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return false;
    // Converts only the part both share, but steps through the source by its full row. An 800 by
    // 600 image in a 640 by 480 window converts 640 by 480 pixels while source rows stay 800 * 4 =
    // 3200 bytes apart. The rows must therefore be packed without padding.
    const int converted = SDL_ConvertPixels(
        std::min(width, surface->w), std::min(height, surface->h), SDL_PIXELFORMAT_RGB888, pixels,
        width * 4, surface->format->format, surface->pixels, surface->pitch);
    // The result is held in converted so that the surface is unlocked after a failed conversion
    // too, and before the window is updated from it.
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    // After a failed conversion the window is not updated, so a half-written image is not shown.
    return converted == 0 && SDL_UpdateWindowSurface(window) == 0;
}

void centre_window(SDL_Window* window) {
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void get_window_size(SDL_Window* window, int* width, int* height) {
    SDL_GetWindowSize(window, width, height);
}

void get_window_size_in_pixels(SDL_Window* window, int* width, int* height) {
    SDL_GetWindowSizeInPixels(window, width, height);
}

void set_window_minimum_size(SDL_Window* window, int width, int height) {
    SDL_SetWindowMinimumSize(window, width, height);
}

void set_window_maximum_size(SDL_Window* window, int width, int height) {
    SDL_SetWindowMaximumSize(window, width, height);
}

std::uint32_t get_window_flags(SDL_Window* window) {
    return SDL_GetWindowFlags(window);
}

void set_window_title(SDL_Window* window, const char* title) {
    SDL_SetWindowTitle(window, title);
}

std::string get_window_title(SDL_Window* window) {
    return SDL_GetWindowTitle(window);
}

void set_window_icon(SDL_Window* window, SDL_Surface* icon) {
    // SDL makes its own copy of the image, so the caller still owns the surface and may free it.
    SDL_SetWindowIcon(window, icon);
}

void raise_window(SDL_Window* window) {
    detail::count_raise_request(window);
    SDL_RaiseWindow(window);
}

void pump_events() {
    SDL_PumpEvents();
}

}  // namespace tarvine::sdl
