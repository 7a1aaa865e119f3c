#pragma once

// SDL surfaces as 32-bit 0xAARRGGBB pixels, whose top byte is SDL's alpha (255 opaque): the
// engine's images take them in and turn the alpha into their own transparency.

#include <cstdint>
#include <string_view>

struct SDL_Surface;

namespace tarvine::sdl {

// A surface's pixels converted to 0xAARRGGBB words by an SDL blit that copies alpha.
class argb_surface {
public:
    // Takes the surface and frees it on every path; null gives 0 by 0. Raises std::bad_alloc
    // when the converted surface cannot be made. A failed blit is logged at error level
    // ("SDL_BlitSurface failed: %s") and leaves the converted pixels as SDL made them.
    explicit argb_surface(SDL_Surface* surface);
    argb_surface(const argb_surface&) = delete;
    argb_surface& operator=(const argb_surface&) = delete;
    ~argb_surface();

    int width() const;
    int height() const;
    // Word x of row y is pixel (x, y).
    const std::uint32_t* row(int y) const;

private:
    SDL_Surface* converted_ = nullptr;
};

// A new surface holding the 0xAARRGGBB words, row after row; the caller owns it (an
// argb_surface takes it, or free_surface frees it). Raises std::bad_alloc when SDL cannot make
// it.
SDL_Surface* create_argb_surface(int width, int height, const std::uint32_t* pixels);

void free_surface(SDL_Surface* surface);

// The surface SDL's BMP reader makes of the file's bytes (the caller owns it, as above), or null
// when SDL cannot read them; SDL keeps the reason for sdl::get_error.
SDL_Surface* load_bmp(std::string_view bytes);

}  // namespace tarvine::sdl
