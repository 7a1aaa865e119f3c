/*
 * Keeps two static arrays indexed by the kind of object: how many are alive, and how many
 * creations are still to fail. create_window asks take_injected_failure before it calls SDL and
 * then reports to count_created, so the live numbers cover only objects made and destroyed through
 * such wrappers. Raise requests are counted in each window's own SDL data instead.
 */
#include "tarvine/libs/sdl/sdl_testing.hpp"

#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarvine::sdl {

namespace {

// One slot for each enumerator of creation, whose values 0 to 3 are the indices; a fifth kind
// needs this raised.
constexpr std::size_t kinds = 4;
// Kept with the window, the count in place of a pointer, so that it goes with the window.
constexpr const char* sdl_testing_raise_key = "tarvine.raise_requests";

std::array<int, kinds> live{};
std::array<int, kinds> failures_due{};
std::optional<std::pair<int, int>> sdl_testing_usable_size;

std::size_t index(creation kind) {
    return static_cast<std::size_t>(kind);
}

}  // namespace

int live_windows() {
    return live[index(creation::window)];
}

int live_renderers() {
    return live[index(creation::renderer)];
}

int live_gl_contexts() {
    return live[index(creation::gl_context)];
}

void inject_failures(creation kind, int count) {
    // A negative count would step past the test for 0 in take_injected_failure and fail call after
    // call, so it is stored as 0.
    failures_due[index(kind)] = count < 0 ? 0 : count;
}

void move_mouse_into(SDL_Window* window, int x, int y) {
    SDL_WarpMouseInWindow(window, x, y);
}

void state_usable_size(std::optional<std::pair<int, int>> size) {
    sdl_testing_usable_size = size;
}

int raise_requests(SDL_Window* window) {
    return static_cast<int>(
        reinterpret_cast<std::uintptr_t>(SDL_GetWindowData(window, sdl_testing_raise_key)));
}

namespace detail {

std::optional<std::pair<int, int>> stated_usable_size() {
    return sdl_testing_usable_size;
}

bool take_injected_failure(creation kind) {
    int& due = failures_due[index(kind)];
    if (due == 0)
        return false;
    --due;
    SDL_SetError("Injected failure.");
    return true;
}

void count_created(creation kind) {
    ++live[index(kind)];
}

void count_destroyed(creation kind) {
    --live[index(kind)];
}

void count_raise_request(SDL_Window* window) {
    // SDL returns null for a key never set, which reads as 0, so the first request stores 1.
    const auto count = static_cast<std::uintptr_t>(raise_requests(window)) + 1;
    SDL_SetWindowData(window, sdl_testing_raise_key, reinterpret_cast<void*>(count));
}

}  // namespace detail

}  // namespace tarvine::sdl
