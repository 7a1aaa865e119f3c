/*
 * Copies bitmaps into plain pictures and reports the first difference between two of them as text.
 * The overloads that take bitmaps convert them and pass them on, so the comparison itself is
 * written once.
 */
#include "tarvine/testing/picture.hpp"

#include <cstdio>

#include "tarvine/glimmora/bitmap.hpp"

namespace tarvine::testing {

picture picture_of(const glimmora::bitmap& b) {
    picture result(b.size().x, b.size().y);
    for (std::int32_t y = 0; y < result.height; ++y)
        for (std::int32_t x = 0; x < result.width; ++x)
            result.set(x, y, b.pixel({x, y}));
    return result;
}

std::string first_difference(const picture& drawn, const picture& expected) {
    char text[96];
    // Sizes come first because get() checks no bounds: equal sizes keep each position below inside
    // both pictures.
    if (drawn.width != expected.width || drawn.height != expected.height) {
        std::snprintf(text, sizeof text, "the sizes differ: %d by %d instead of %d by %d",
                      drawn.width, drawn.height, expected.width, expected.height);
        return text;
    }
    for (std::int32_t y = 0; y < drawn.height; ++y)
        for (std::int32_t x = 0; x < drawn.width; ++x)
            if (drawn.get(x, y) != expected.get(x, y)) {
                // A red pixel drawn where nothing was expected at column 3 of row 1 gives "at (3,
                // 1): 00ff0000 instead of ff000000".
                std::snprintf(text, sizeof text, "at (%d, %d): %08x instead of %08x", x, y,
                              drawn.get(x, y), expected.get(x, y));
                return text;
            }
    return {};
}

std::string first_difference(const glimmora::bitmap& drawn, const picture& expected) {
    return first_difference(picture_of(drawn), expected);
}

std::string first_difference(const glimmora::bitmap& drawn, const glimmora::bitmap& expected) {
    return first_difference(picture_of(drawn), picture_of(expected));
}

}  // namespace tarvine::testing
