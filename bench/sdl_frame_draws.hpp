#pragma once

// The typical frame's draws as an SDL program would issue them through SDL's 2-D renderer: the
// peer of both frame benchmarks (SDL's software renderer in sw_pixels, its OpenGL renderer in
// display_frame), so that both measure the same calls. Opaque tiles are copied unblended.

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "tarvine/glimmora/software/tests/typical_frame.hpp"

namespace tarvine::glimmora::software_driver::testing {

// Draws every draw of `frame` at `scale`; `textures` holds one texture per image of the frame.
inline void draw_frame_with_sdl(SDL_Renderer* renderer, const std::vector<SDL_Texture*>& textures,
                                const typical_frame& frame, int scale) {
    for (const frame_draw& d : frame.draws) {
        const auto r = static_cast<std::uint8_t>(d.color >> 16),
                   g = static_cast<std::uint8_t>(d.color >> 8),
                   b = static_cast<std::uint8_t>(d.color);
        const SDL_Rect target{d.target.x0 * scale, d.target.y0 * scale,
                              (d.target.x1 - d.target.x0) * scale,
                              (d.target.y1 - d.target.y0) * scale};
        if (d.fill) {
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer, r, g, b, d.alpha);
            SDL_RenderFillRect(renderer, &target);
            continue;
        }
        SDL_Texture* t = textures[static_cast<std::size_t>(d.image)];
        SDL_SetTextureBlendMode(t, d.mode == blend::none  ? SDL_BLENDMODE_NONE
                                   : d.mode == blend::add ? SDL_BLENDMODE_ADD
                                                          : SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(t, r, g, b);
        SDL_SetTextureAlphaMod(t, d.alpha);
        const SDL_Rect source{d.source.x0, d.source.y0, d.source.x1 - d.source.x0,
                              d.source.y1 - d.source.y0};
        SDL_RenderCopyEx(renderer, t, &source, &target, 0, nullptr,
                         d.mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    }
}

}  // namespace tarvine::glimmora::software_driver::testing
