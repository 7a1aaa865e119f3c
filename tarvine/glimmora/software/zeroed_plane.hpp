#pragma once

// A plane of pixels that reads as zeros until it is written: pages of its own, which the system
// maps only where they are first written. A light plane that nothing draws into (most frames of
// most games) so costs no memory, where a zero-filled vector makes every page resident.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "tarvine/libs/buffer_memory.hpp"

namespace tarvine::glimmora::software_driver {

class zeroed_plane {
public:
    zeroed_plane() = default;
    zeroed_plane(const zeroed_plane&) = delete;
    zeroed_plane& operator=(const zeroed_plane&) = delete;
    ~zeroed_plane() { free_mapped_block(pixels_, bytes()); }

    // `count` pixels, every one 0; what the plane held is given back. Throws std::bad_alloc
    // when the system has no room, with the plane left empty.
    void reset(std::size_t count) {
        free_mapped_block(std::exchange(pixels_, nullptr), bytes());
        count_ = 0;
        if (count == 0)
            return;
        pixels_ =
            static_cast<std::uint32_t*>(grow_mapped_block(nullptr, 0, count * sizeof(*pixels_)));
        if (pixels_ == nullptr)
            throw std::bad_alloc();
        count_ = count;
    }

    std::uint32_t* data() noexcept { return pixels_; }
    std::size_t size() const noexcept { return count_; }

private:
    std::size_t bytes() const noexcept { return count_ * sizeof(*pixels_); }

    std::uint32_t* pixels_ = nullptr;
    std::size_t count_ = 0;
};

}  // namespace tarvine::glimmora::software_driver
