#pragma once

// What the pixels of rectangles of one colour plane hold, each rectangle scanned the first time
// it is asked about and remembered until the owner forgets them all (when the pixels change).
// Draws ask about the same few rectangles (the tiles of an atlas) frame after frame, so a
// translucent atlas still draws its opaque tiles by copying.

#include <cstdint>
#include <unordered_map>

#include "tarvine/glimmora/primitives.hpp"
#include "tarvine/glimmora/software/pixel_source.hpp"

namespace tarvine::glimmora {

class region_opacity {
public:
    // The rectangle [x0, x1) x [y0, y1) of the plane whose pixel (0, 0) is `pixels`, rows
    // `pitch` apart; it must lie inside the plane. Rectangles too large to scan every time they
    // move answer `mixed` unscanned, which costs nothing but a faster draw.
    software_driver::region_pixels of(const std::uint32_t* pixels, std::int32_t pitch,
                                      const rect<std::int32_t>& r);
    void clear() { known_.clear(); }

private:
    std::unordered_map<std::uint64_t, software_driver::region_pixels> known_;
};

}  // namespace tarvine::glimmora
