// The peer of the game's start: a plain SDL2 program that opens the window the game opens (640 x
// 480, or full screen at the desktop's size) with SDL2's renderer on the driver named, clears it
// and presents one frame, then prints the line the game logs at its first frame, with the monotonic
// clock's reading, and waits for the quit request (SIGTERM) as the game does. scripts/start_time
// runs it alternately with the game (--peer).
//
// With "sprites" it first draws what a game's frame holds, for as many frames as a second shows:
// the window covered by small translucent sprites of one texture. On a software GL, a program that
// draws anything pays for the rasteriser's compiled code, which a clear never needs; the game's
// memory is measured against this peer beside the plain one (scripts/route_memory --peer).
//
//   bench_first_frame_peer software|opengl3 [window] [sprites]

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

// A second of frames, each covering the window with 16 x 16 sprites cut from one 64 x 64 texture
// whose pixels are partly translucent, drawn blended at positions that move from frame to frame.
void draw_sprites(SDL_Renderer* renderer) {
    constexpr int side = 64;
    constexpr int sprite = 16;
    constexpr int frames = 60;
    static Uint32 pixels[side * side];
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            pixels[y * side + x] = (Uint32((x ^ y) & 1 ? 0x80 : 0xff) << 24) |
                                   (Uint32(x * 4) << 16) | (Uint32(y * 4) << 8) | 0x40u;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, side, side);
    if (!texture)
        return;
    SDL_UpdateTexture(texture, nullptr, pixels, side * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer, &width, &height);
    for (int frame = 0; frame < frames; ++frame) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (int y = 0; y < height; y += sprite)
            for (int x = 0; x < width; x += sprite) {
                const SDL_Rect from{(x + frame) % (side - sprite), (y / sprite) % (side - sprite),
                                    sprite, sprite};
                const SDL_Rect to{x - frame % sprite, y, sprite, sprite};
                SDL_RenderCopy(renderer, texture, &from, &to);
            }
        SDL_RenderPresent(renderer);
    }
    SDL_DestroyTexture(texture);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || (std::strcmp(argv[1], "software") != 0 && std::strcmp(argv[1], "opengl3"))) {
        std::fprintf(stderr, "usage: %s software|opengl3 [window]\n", argv[0]);
        return 2;
    }
    const bool software = std::strcmp(argv[1], "software") == 0;
    bool window = false;
    bool sprites = false;
    for (int i = 2; i < argc; ++i) {
        window = window || std::strcmp(argv[i], "window") == 0;
        sprites = sprites || std::strcmp(argv[i], "sprites") == 0;
    }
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
    if (sprites)
        draw_sprites(renderer);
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
