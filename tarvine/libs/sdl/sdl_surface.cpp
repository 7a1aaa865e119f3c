/*
 * Brings pixels into one layout, 32-bit ARGB8888, whatever format they arrived in. A surface from
 * load_bmp or create_argb_surface can go to an argb_surface, which blits it into a new one, frees
 * the source and serves rows from the copy. One helper allocates both the blit target and the
 * surfaces made from words, so their formats agree.
 */
#include "tarvine/libs/sdl/sdl_surface.hpp"

#include <SDL.h>

#include <cstring>
#include <new>

#include "tarvine/core/log.hpp"

namespace tarvine::sdl {

namespace {

SDL_Surface* new_argb_surface(int width, int height) {
    return SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
}

}  // namespace

argb_surface::argb_surface(SDL_Surface* surface) {
    if (surface == nullptr)
        return;
    // So that the blit copies the alpha instead of blending with it.
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
    converted_ = new_argb_surface(surface->w, surface->h);
    if (converted_ == nullptr) {
        SDL_FreeSurface(surface);
        throw std::bad_alloc();
    }
    if (SDL_BlitSurface(surface, nullptr, converted_, nullptr) != 0)
        log_message(4, "SDL_BlitSurface failed: %s", SDL_GetError());
    SDL_FreeSurface(surface);
}

argb_surface::~argb_surface() {
    SDL_FreeSurface(converted_);
}

int argb_surface::width() const {
    return converted_ ? converted_->w : 0;
}

int argb_surface::height() const {
    return converted_ ? converted_->h : 0;
}

// Steps by the pitch in bytes, as SDL may pad rows: with a pitch of 16, row 2 starts 32 bytes in.
// There must be a converted surface and y must lie inside it; neither is checked.
const std::uint32_t* argb_surface::row(int y) const {
    return reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(converted_->pixels) +
        std::ptrdiff_t{y} * converted_->pitch);
}

SDL_Surface* create_argb_surface(int width, int height, const std::uint32_t* pixels) {
    SDL_Surface* surface = new_argb_surface(width, height);
    if (surface == nullptr)
        throw std::bad_alloc();
    for (int y = 0; y < height && width > 0; ++y)
        std::memcpy(
            static_cast<std::uint8_t*>(surface->pixels) + std::ptrdiff_t{y} * surface->pitch,
            pixels + std::ptrdiff_t{y} * width, std::size_t(width) * 4);
    return surface;
}

void free_surface(SDL_Surface* surface) {
    SDL_FreeSurface(surface);
}

SDL_Surface* load_bmp(std::string_view bytes) {
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (source == nullptr)
        return nullptr;
    // The 1 has SDL close the source, also when reading fails.
    return SDL_LoadBMP_RW(source, 1);
}

}  // namespace tarvine::sdl
