#pragma once

// A colour key whose transform only weighs each channel by itself, applied to a draw's samples as
// they are read instead of through a transformed copy of the whole bitmap. A fade or a colour
// effect that changes every frame would otherwise make a new copy of every bitmap it touches
// every frame, and pay for all its pixels where a draw shows only a few. Each sample gets exactly
// what make_transformed_pixels gives its pixel.

#include <cstdint>
#include <optional>

#include "tarvine/glimmora/color_transform.hpp"

namespace tarvine::glimmora::software_driver {

struct row_tint {
    // The weights apply (a transform other than the identity): each channel times its weight
    // / 255, at most the pixel's opacity.
    bool weigh = false;
    std::uint8_t red = 255, green = 255, blue = 255;  // weights in 1/255
    std::uint8_t alpha = 255;                         // then scale_color by it, unless 255
};

// The tint that gives the key's copy: for a key that neither mirrors nor turns, whose transform
// has weights of 0 to 255 on its diagonal and every other entry 0. Nothing for the default key,
// whose copy is the bitmap's own plane, and for the keys whose copies do more.
std::optional<row_tint> row_tint_of(const color_key& key);

// One pixel under the tint: the oracle of tint_pixels.
std::uint32_t tint_pixel(std::uint32_t pixel, const row_tint& tint);

// out[i] = tint_pixel(in[i]) for i below count; out may be in.
void tint_pixels(std::uint32_t* out, const std::uint32_t* in, std::uint32_t count,
                 const row_tint& tint);

}  // namespace tarvine::glimmora::software_driver
