/*
 * Builds the copy of a pixel plane that a colour key asks for: mirrored, turned, colour
 * transformed and scaled by alpha, in that order, on a copy that leaves the source unchanged.
 */
#include "tarvine/glimmora/sw_driver/transformed_pixels.hpp"

#include <utility>

#include "tarvine/glimmora/sw_driver/pixel_rules.hpp"

namespace tarvine::glimmora::software_driver {

namespace {

using plane = multi_array<unsigned int, 2>;

// Stops at the middle, as a full pass would swap each pair back. For columns 0 to 4, 0 trades with
// 4, 1 with 3, and 2 stays.
void mirror_x(plane& p) {
    for (std::int32_t y = p.y0; y < p.y1; ++y)
        for (std::int32_t x = p.x0; x < p.x0 + p.width() / 2; ++x)
            std::swap(p(x, y), p(p.x0 + p.x1 - 1 - x, y));
}

void mirror_y(plane& p) {
    for (std::int32_t y = p.y0; y < p.y0 + p.height() / 2; ++y)
        for (std::int32_t x = p.x0; x < p.x1; ++x)
            std::swap(p(x, y), p(x, p.y0 + p.y1 - 1 - y));
}

// Clockwise: the top row becomes the right column, and width and height change places.
plane quarter_turn(const plane& p) {
    const std::int32_t w = p.width(), h = p.height();
    plane turned(h, w);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            turned(h - 1 - y, x) = p(p.x0 + x, p.y0 + y);
    return turned;
}

std::uint32_t transform_pixel(std::uint32_t p, const color_transform& t) {
    const auto& m = t.entries;
    const std::int32_t top = static_cast<std::int32_t>(top_byte(p));
    const std::int32_t r = static_cast<std::int32_t>(channel(p, 16));
    const std::int32_t g = static_cast<std::int32_t>(channel(p, 8));
    const std::int32_t b = static_cast<std::int32_t>(channel(p, 0));
    const std::int32_t opacity = 255 - top;
    // Negative sums end at 0 before the unsigned division. The opacity is the upper limit, which
    // keeps colours premultiplied: with top byte 0x80 no channel exceeds 127.
    auto row = [&](int i) -> std::uint32_t {
        const std::int32_t sum = m[i] * r + m[i + 1] * g + m[i + 2] * b + m[i + 3] * opacity;
        if (sum <= 0)
            return 0;
        return std::min(div255(static_cast<std::uint32_t>(sum)),
                        static_cast<std::uint32_t>(opacity));
    };
    return static_cast<std::uint32_t>(top) << 24 | row(0) << 16 | row(4) << 8 | row(8);
}

}  // namespace

multi_array<unsigned int, 2> make_transformed_pixels(const multi_array<unsigned int, 2>& source,
                                                     const color_key& key) {
    plane result = source;
    if (key.mirror_x)
        mirror_x(result);
    if (key.mirror_y)
        mirror_y(result);
    // Turned after mirroring: with mirror_x set, source pixel (0, 0) goes to (w - 1, 0) and then
    // to (h - 1, w - 1).
    if (key.swap_xy)
        result = quarter_turn(result);
    if (!(key.transform == color_transform{}))
        for (unsigned int& p : result.elements)
            p = transform_pixel(p, key.transform);
    if (key.alpha != 255)
        for (unsigned int& p : result.elements)
            p = scale_color(p, key.alpha);
    return result;
}

}  // namespace tarvine::glimmora::software_driver
