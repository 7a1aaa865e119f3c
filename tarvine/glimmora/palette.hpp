#pragma once

// A table of 256 colour values shared copy-on-write: copies share one block and raise its
// reference count atomically, so palettes may be copied and dropped on any thread; a write
// access first gives the palette a block of its own. Writing entries is not synchronised.

#include <atomic>
#include <cstdint>

namespace tarvine::glimmora {

class palette {
public:
    // Entry i is 0x00iiiiii: an opaque grey ramp from black to white.
    palette();
    explicit palette(const std::uint32_t (&values)[256]);
    palette(const palette& other) noexcept;
    palette& operator=(const palette& other) noexcept;
    ~palette();

    const std::uint32_t& operator[](int i) const { return block_->entries[i]; }
    // Makes the block unique first.
    std::uint32_t& operator[](int i) {
        make_unique();
        return block_->entries[i];
    }

    // Copies the table when another palette shares it.
    void make_unique();

private:
    struct block {
        std::atomic<std::int32_t> count{1};
        std::uint32_t entries[256];
    };

    static void release(block* b) noexcept;

    block* block_;
};

}  // namespace tarvine::glimmora
