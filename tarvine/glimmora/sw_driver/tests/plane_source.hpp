#pragma once

// A pixel source over one colour plane with a map of transformed copies, standing in for bitmap
// data in the tests and benchmarks of the software pixel routines.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "tarvine/glimmora/color_transform.hpp"
#include "tarvine/glimmora/sw_driver/pixel_source.hpp"
#include "tarvine/glimmora/sw_driver/transformed_pixels.hpp"

namespace tarvine::glimmora::software_driver::testing {

// What one scan of the pixels finds: a pixel with top byte 255, one with a top byte 1 to 254.
struct pixel_scan {
    bool invisible = false, translucent = false;
};

class plane_source final : public pixel_source {
public:
    // Pixels row after row, width * height of them.
    plane_source(std::int32_t width, std::int32_t height, const std::vector<std::uint32_t>& pixels)
        : plane_(width, height) {
        plane_.elements.assign(pixels.begin(), pixels.end());
    }

    std::int32_t width() const override { return plane_.width(); }
    std::int32_t height() const override { return plane_.height(); }
    bool empty() const override { return width() == 0 && height() == 0; }
    // One scan, kept until the plane is written through plane().
    bool is_opaque() const override { return !scan().invisible && !scan().translucent; }
    bool has_translucent_pixels() const override { return scan().translucent; }
    const multi_array<unsigned int, 2>& transformed_pixels(const color_key& key) override {
        if (key == color_key{})
            return plane_;
        if (const auto at = copies_.find(key); at != copies_.end())
            return at->second;
        ++copies_made_;
        return copies_.emplace(key, make_transformed_pixels(plane_, key)).first->second;
    }

    // Writing the pixels forgets the copies and the scan.
    multi_array<unsigned int, 2>& plane() {
        copies_.clear();
        scanned_.reset();
        return plane_;
    }
    // Copies made so far; a key asked for again makes none.
    int copies_made() const { return copies_made_; }
    bool has_copy(const color_key& key) const { return copies_.contains(key); }

private:
    const pixel_scan& scan() const {
        if (!scanned_) {
            scanned_.emplace();
            for (const unsigned int p : plane_.elements) {
                scanned_->invisible |= p >> 24 == 255;
                scanned_->translucent |= p >> 24 != 0 && p >> 24 != 255;
            }
        }
        return *scanned_;
    }

    multi_array<unsigned int, 2> plane_;
    mutable std::optional<pixel_scan> scanned_;
    std::unordered_map<color_key, multi_array<unsigned int, 2>> copies_;
    int copies_made_ = 0;
};

}  // namespace tarvine::glimmora::software_driver::testing
