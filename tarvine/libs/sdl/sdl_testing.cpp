#include "tarvine/libs/sdl/sdl_testing.hpp"

#include <SDL.h>

#include <array>
#include <cstddef>

namespace tarvine::sdl {

namespace {

constexpr std::size_t kinds = 4;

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
    failures_due[index(kind)] = count < 0 ? 0 : count;
}

void move_mouse_into(SDL_Window* window, int x, int y) {
    SDL_WarpMouseInWindow(window, x, y);
}

void state_usable_size(std::optional<std::pair<int, int>> size) {
    sdl_testing_usable_size = size;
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

}  // namespace detail

}  // namespace tarvine::sdl
