// The peer of the game's start: a plain SDL2 program that opens the window the game opens (640 x
// 480, or full screen at the desktop's size) with SDL2's renderer on the driver named, clears it
// and presents one frame, then prints the line the game logs at its first frame, with the monotonic
// clock's reading, and waits for the quit request (SIGTERM) as the game does. scripts/start_time
// runs it alternately with the game (--peer).
//
//   bench_first_frame_peer software|opengl3 [window]

#include <SDL.h>
#include <time.h>

#include <cstdio>
#include <cstring>

#include "game/gfx/canvas.hpp"

namespace {

long long monotonic_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || (std::strcmp(argv[1], "software") != 0 && std::strcmp(argv[1], "opengl3"))) {
        std::fprintf(stderr, "usage: %s software|opengl3 [window]\n", argv[0]);
        return 2;
    }
    const bool software = std::strcmp(argv[1], "software") == 0;
    const bool window = argc > 2 && std::strcmp(argv[2], "window") == 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, software ? "software" : "opengl");
    const Uint32 flags =
        (window ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) | (software ? 0 : SDL_WINDOW_OPENGL);
    // In full screen the game's window has the desktop's size. Asked for at the canvas's size, a
    // full-screen window stays that size where no window manager enlarges it (a bare X server),
    // and the peer drew a frame of 640 x 480 where the game draws the whole screen.
    int width = tarvine::corvel::canvas_width, height = tarvine::corvel::canvas_height;
    SDL_DisplayMode desktop{};
    if (!window && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        width = desktop.w;
        height = desktop.h;
    }
    SDL_Window* shown = SDL_CreateWindow("peer", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                         width, height, flags);
    SDL_Renderer* renderer =
        shown ? SDL_CreateRenderer(shown, -1, software ? SDL_RENDERER_SOFTWARE : 0) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "window or renderer: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    std::printf("First frame presented ? ms after the process started (monotonic clock %lld ms)\n",
                monotonic_ms());
    std::fflush(stdout);
    SDL_Event event;
    while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(shown);
    SDL_Quit();
    return 0;
}
