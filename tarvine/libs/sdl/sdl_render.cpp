#include "tarvine/libs/sdl/sdl_render.hpp"

#include <SDL.h>

#include <cstddef>

#include "tarvine/libs/sdl/sdl_testing.hpp"

namespace tarvine::sdl {

namespace {

SDL_TextureAccess sdl_render_to_sdl(texture_access) {
    return SDL_TEXTUREACCESS_STREAMING;
}

SDL_BlendMode sdl_render_to_sdl(blend_mode) {
    return SDL_BLENDMODE_NONE;
}

// SDL2 backs a window's surface with a texture of a GPU renderer where it can (decided once
// while video runs, at the first surface), and on a software GL that renderer compiles its
// shaders at the first present. Unless the environment or the program chose, the surface is
// asked for without it; the hint is then taken back, as SDL has made its choice.
SDL_Renderer* create_processor_renderer(SDL_Window* window) {
    const bool chosen = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION) != nullptr;
    if (!chosen)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!chosen)
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    return renderer;
}

}  // namespace

SDL_Renderer* create_renderer(SDL_Window* window, render_backend backend) {
    if (detail::take_injected_failure(creation::renderer))
        return nullptr;
    SDL_Renderer* renderer = nullptr;
    if (backend == render_backend::processor)
        renderer = create_processor_renderer(window);
    if (!renderer)
        renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer)
        detail::count_created(creation::renderer);
    return renderer;
}

void destroy_renderer(SDL_Renderer* renderer) {
    if (!renderer)
        return;
    SDL_DestroyRenderer(renderer);
    detail::count_destroyed(creation::renderer);
}

bool get_current_render_output_size(SDL_Renderer* renderer, int* width, int* height) {
    return SDL_GetRendererOutputSize(renderer, width, height) == 0;
}

SDL_Texture* create_texture(SDL_Renderer* renderer, std::uint32_t format, texture_access access,
                            int width, int height) {
    if (detail::take_injected_failure(creation::texture))
        return nullptr;
    return SDL_CreateTexture(renderer, format, sdl_render_to_sdl(access), width, height);
}

void destroy_texture(SDL_Texture* texture) {
    if (texture)
        SDL_DestroyTexture(texture);
}

bool set_texture_blend_mode(SDL_Texture* texture, blend_mode mode) {
    return SDL_SetTextureBlendMode(texture, sdl_render_to_sdl(mode)) == 0;
}

bool update_texture(SDL_Texture* texture, const rect* area, const void* pixels, int pitch) {
    SDL_Rect r;
    if (area)
        r = {area->x, area->y, area->w, area->h};
    return SDL_UpdateTexture(texture, area ? &r : nullptr, pixels, pitch) == 0;
}

bool lock_texture(SDL_Texture* texture, void** pixels, int* pitch) {
    return SDL_LockTexture(texture, nullptr, pixels, pitch) == 0;
}

void unlock_texture(SDL_Texture* texture) {
    SDL_UnlockTexture(texture);
}

bool render_clear(SDL_Renderer* renderer) {
    return SDL_RenderClear(renderer) == 0;
}

bool render_texture(SDL_Renderer* renderer, SDL_Texture* texture, const frect* source,
                    const frect* destination) {
    // SDL2 takes the source in whole pixels.
    SDL_Rect s;
    if (source)
        s = {static_cast<int>(source->x), static_cast<int>(source->y), static_cast<int>(source->w),
             static_cast<int>(source->h)};
    SDL_FRect d;
    if (destination)
        d = {destination->x, destination->y, destination->w, destination->h};
    return SDL_RenderCopyF(renderer, texture, source ? &s : nullptr, destination ? &d : nullptr) ==
           0;
}

void render_present(SDL_Renderer* renderer) {
    SDL_RenderPresent(renderer);
}

std::vector<std::uint32_t> read_render_output(SDL_Window* window) {
    SDL_Renderer* renderer = window ? SDL_GetRenderer(window) : nullptr;
    int width = 0, height = 0;
    if (!renderer || !get_current_render_output_size(renderer, &width, &height) || width <= 0 ||
        height <= 0)
        return {};
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                             width * 4) != 0)
        return {};
    // SDL fills the top byte from a surface without alpha as it likes.
    for (auto& p : pixels)
        p &= 0x00ffffffu;
    return pixels;
}

std::string render_backend_name(SDL_Window* window) {
    SDL_Renderer* renderer = window ? SDL_GetRenderer(window) : nullptr;
    SDL_RendererInfo info{};
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || !info.name)
        return {};
    return info.name;
}

}  // namespace tarvine::sdl
