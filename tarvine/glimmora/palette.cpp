/*
 * Manages the reference count of the colour block that copied palettes share: copying adds a
 * reference, release drops one and frees the block with the last, and make_unique trades a shared
 * block for a private one.
 */
#include "tarvine/glimmora/palette.hpp"

#include <algorithm>

namespace tarvine::glimmora {

palette::palette() : block_(new block) {
    for (std::uint32_t i = 0; i < 256; ++i)
        block_->entries[i] = i * 0x010101u;
}

palette::palette(const std::uint32_t (&values)[256]) : block_(new block) {
    std::copy(std::begin(values), std::end(values), block_->entries);
}

palette::palette(const palette& other) noexcept : block_(other.block_) {
    // Relaxed order suffices, since other's own reference keeps the block alive.
    block_->count.fetch_add(1, std::memory_order_relaxed);
}

palette& palette::operator=(const palette& other) noexcept {
    // Counted up first, so assigning a palette to itself keeps its block.
    other.block_->count.fetch_add(1, std::memory_order_relaxed);
    release(block_);
    block_ = other.block_;
    return *this;
}

palette::~palette() {
    release(block_);
}

void palette::make_unique() {
    if (block_->count.load(std::memory_order_acquire) < 2)
        return;
    block* copy = new block;
    std::copy(std::begin(block_->entries), std::end(block_->entries), copy->entries);
    release(block_);
    block_ = copy;
}

void palette::release(block* b) noexcept {
    // fetch_sub returns the count from before, so 1 means this was the last owner.
    if (b->count.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete b;
}

}  // namespace tarvine::glimmora
