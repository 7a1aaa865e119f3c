#pragma once

// What the software pixel routines read of a bitmap: its size, its pixel class and its colour
// plane under a colour key. Bitmap data implements it; the routines never see the bitmap itself.

#include <array>
#include <cstdint>

#include "tarvine/glimmora/primitives.hpp"
#include "tarvine/util/multi_array.hpp"

namespace tarvine::glimmora {

struct color_key;

namespace software_driver {

// What the pixels of a part of a colour plane hold: every one opaque (top byte 0); every one
// opaque or exactly the invisible pixel 0xff000000; or anything else.
enum class region_pixels : std::uint8_t { opaque, opaque_or_invisible, mixed };

class pixel_source {
public:
    virtual ~pixel_source() = default;

    virtual std::int32_t width() const = 0;
    virtual std::int32_t height() const = 0;
    // True when width and height are both 0.
    virtual bool empty() const = 0;
    // No colour pixel with a non-zero top byte.
    virtual bool is_opaque() const = 0;
    // Some colour pixel with a top byte from 1 to 254.
    virtual bool has_translucent_pixels() const = 0;
    // Of the colour plane's rectangle [x0, x1) x [y0, y1), which lies inside the bounds. A
    // source may answer `mixed` without looking; one that looks remembers the answer until its
    // pixels change, as draws ask about the same parts frame after frame.
    virtual region_pixels pixels_in(const rect<std::int32_t>& r) const = 0;
    // The colour plane under the key: the own plane for the default key, else a copy made on
    // the first request and kept, so that equal keys give the same plane. Bounds (0, 0, width,
    // height); the first pixel is elements.data() + offset, rows follow at the width. A plane
    // never moves; it stays valid until the source's pixels change or, in a source that drops
    // copies to stay within a memory budget, until a later request drops it.
    virtual const multi_array<unsigned int, 2>& transformed_pixels(const color_key& key) = 0;
    // The planes under two keys for one draw: a source that drops copies to stay within a memory
    // budget makes room for both before making either, so both stay valid together.
    virtual std::array<const multi_array<unsigned int, 2>*, 2> transformed_pixels(
        const color_key& first, const color_key& second) = 0;
    // Whether a copy under the key is kept or the key was asked about before since the pixels
    // last changed (a source may forget keys asked about long ago); false the first time. A draw
    // that can apply the key's colours as it reads makes a copy only for a key that comes back.
    virtual bool asked_before(const color_key& key) = 0;
};

}  // namespace software_driver

}  // namespace tarvine::glimmora
