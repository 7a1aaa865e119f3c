#include "tarvine/glimmora/region_opacity.hpp"

#include <cstddef>

#include "tarvine/glimmora/software/pixel_rules.hpp"

namespace tarvine::glimmora {

namespace {

using software_driver::region_pixels;

// Past this many pixels a rectangle is not scanned: a large picture scrolled by a pixel each
// frame would be scanned anew every frame.
constexpr std::int64_t region_opacity_max_area = 256 * 256;
// Past this many rectangles the remembered ones are forgotten, so that a bitmap drawn in ever
// new parts does not grow its memory without bound.
constexpr std::size_t region_opacity_max_known = 4096;

region_pixels region_opacity_scan(const std::uint32_t* pixels, std::int32_t pitch,
                                  const rect<std::int32_t>& r) {
    bool opaque = true;
    for (std::int32_t y = r.y0; y < r.y1; ++y) {
        const std::uint32_t* row = pixels + std::ptrdiff_t{y} * pitch;
        for (std::int32_t x = r.x0; x < r.x1; ++x) {
            const std::uint32_t p = row[x];
            if (p < 0x01000000u)
                continue;
            if (p != software_driver::transparent_pixel)
                return region_pixels::mixed;
            opaque = false;
        }
    }
    return opaque ? region_pixels::opaque : region_pixels::opaque_or_invisible;
}

}  // namespace

region_pixels region_opacity::of(const std::uint32_t* pixels, std::int32_t pitch,
                                 const rect<std::int32_t>& r) {
    const std::int64_t area = std::int64_t{r.x1 - r.x0} * (r.y1 - r.y0);
    if (area > region_opacity_max_area || r.x1 > 0xffff || r.y1 > 0xffff)
        return region_pixels::mixed;
    const std::uint64_t key = std::uint64_t(r.x0) << 48 | std::uint64_t(r.y0) << 32 |
                              std::uint64_t(r.x1) << 16 | std::uint64_t(r.y1);
    if (const auto found = known_.find(key); found != known_.end())
        return found->second;
    if (known_.size() >= region_opacity_max_known)
        known_.clear();
    const region_pixels result = region_opacity_scan(pixels, pitch, r);
    known_.emplace(key, result);
    return result;
}

}  // namespace tarvine::glimmora
