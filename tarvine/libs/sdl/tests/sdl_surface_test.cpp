/*
 * Checks that argb_surface turns SDL surfaces of several formats into 32-bit ARGB words without
 * touching the colours, and that create_argb_surface and load_bmp make surfaces it can hold. An
 * argb_surface takes over the SDL_Surface it is given, so the tests pass raw pointers and do not
 * free them. surface_of builds an input from literal bytes, and words_of reads the result back for
 * comparison.
 */
#include "tarvine/libs/sdl/sdl_surface.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tarvine/testing/bmp_file.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine::sdl {
namespace {

// Takes width() words from each row pointer, top row first, so any padding between rows stays out
// of the result.
std::vector<std::uint32_t> words_of(const argb_surface& s) {
    std::vector<std::uint32_t> words;
    for (int y = 0; y < s.height(); ++y)
        words.insert(words.end(), s.row(y), s.row(y) + s.width());
    return words;
}

SDL_Surface* surface_of(std::uint32_t format, int width, int height,
                        const std::vector<std::uint8_t>& bytes) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, format);
    EXPECT_NE(s, nullptr) << SDL_GetError();
    // The bytes must divide evenly into rows, and a row may include padding: two RGB24 pixels take
    // 6 bytes, and with 2 more they fill the 8 that SDL rounds the pitch up to. The height must
    // not be zero, and a row must not be longer than the pitch.
    const int row_bytes = static_cast<int>(bytes.size()) / height;
    for (int y = 0; y < height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch, &bytes[y * row_bytes],
                    row_bytes);
    return s;
}

TEST(ArgbSurface, ConvertsOtherFormatsKeepingAlpha) {
    // RGB24 has no alpha: every pixel comes out opaque.
    const argb_surface rgb(surface_of(SDL_PIXELFORMAT_RGB24, 2, 2,
                                      {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0, 0,  //
                                       0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0, 0}));
    EXPECT_EQ(rgb.width(), 2);
    EXPECT_EQ(rgb.height(), 2);
    EXPECT_EQ(words_of(rgb),
              (std::vector<std::uint32_t>{0xff112233, 0xff445566, 0xff778899, 0xffaabbcc}));

    // Bytes R, G, B, A: SDL blends such a surface by default, which would scale the colours by
    // the alpha; the conversion copies them.
    const argb_surface abgr(
        surface_of(SDL_PIXELFORMAT_ABGR8888, 2, 1, {0x10, 0x20, 0x40, 0x80, 0xff, 0, 0, 0}));
    // Blending would have scaled the first red, 0x10, by 0x80/0xff to about 0x08, and turned the
    // second pixel, whose alpha is 0, black.
    EXPECT_EQ(words_of(abgr), (std::vector<std::uint32_t>{0x80102040, 0x00ff0000}));
}

TEST(ArgbSurface, NullAndEmptySurfaces) {
    const argb_surface none(nullptr);
    EXPECT_EQ(none.width(), 0);
    EXPECT_EQ(none.height(), 0);
    const argb_surface thin(create_argb_surface(0, 5, nullptr));
    EXPECT_EQ(thin.width(), 0);
    EXPECT_EQ(thin.height(), 5);
}

TEST(ArgbSurface, AConversionSurfaceThatCannotBeMadeFreesTheGivenOne) {
    // A surface over a small buffer that claims 2^29 pixels of one byte: the 32-bit copy does
    // not fit SDL's row pitch. LeakSanitizer sees the surface if it is not freed.
    static std::uint8_t bytes[16];
    // Four bytes for each of 2^29 pixels make a row of 2^31 bytes, one more than an int can hold.
    // SDL neither copies nor frees the buffer passed here, so it is static and outlives the
    // surface.
    SDL_Surface* huge =
        SDL_CreateRGBSurfaceWithFormatFrom(bytes, 1 << 29, 1, 8, 1 << 29, SDL_PIXELFORMAT_RGB332);
    ASSERT_NE(huge, nullptr) << SDL_GetError();
    EXPECT_THROW(argb_surface{huge}, std::bad_alloc);
}

TEST(ArgbSurface, AFailedBlitIsLoggedAndLeavesTheConvertedPixels) {
    log_capture capture;
    SDL_Surface* locked = surface_of(SDL_PIXELFORMAT_ARGB8888, 1, 1, {1, 2, 3, 4});
    ASSERT_EQ(SDL_LockSurface(locked), 0);
    const argb_surface s(locked);
    // SDL refuses to blit from a locked surface, so what remains is the zeroed pixel of the new
    // surface and not the 0x04030201 that the four bytes spell on a little-endian machine.
    EXPECT_EQ(words_of(s), (std::vector<std::uint32_t>{0}));
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].level, 4);
    EXPECT_EQ(capture.lines()[0].text,
              "SDL_BlitSurface failed: Surfaces must not be locked during blit");
}

TEST(ArgbSurface, MadeFromWords) {
    const std::vector<std::uint32_t> words{0x80112233, 0x00445566, 0xff778899,
                                           0x01aabbcc, 0x12345678, 0x9abcdef0};
    const argb_surface s(create_argb_surface(3, 2, words.data()));
    EXPECT_EQ(s.width(), 3);
    EXPECT_EQ(words_of(s), words);
}

TEST(LoadBmp, ReadsAFileFromMemoryAndRefusesOtherBytes) {
    // Three pixels wide, so that every row carries padding.
    const std::string file =
        testing::bmp_file(3, 2, {0x112233, 0x445566, 0x778899, 0xaabbcc, 0xff00ff, 0x000080});
    const argb_surface s(load_bmp(file));
    EXPECT_EQ(words_of(s), (std::vector<std::uint32_t>{0xff112233, 0xff445566, 0xff778899,
                                                       0xffaabbcc, 0xffff00ff, 0xff000080}));
    // In order: nothing at all, the signature alone, a file cut off inside its 54 bytes of
    // headers, and text without the signature.
    for (const std::string& bad : {std::string(), std::string("BM"), file.substr(0, 40),
                                   std::string("not a picture at all, just some text")}) {
        SCOPED_TRACE(bad.size());
        EXPECT_EQ(load_bmp(bad), nullptr);
    }
}

}  // namespace
}  // namespace tarvine::sdl
