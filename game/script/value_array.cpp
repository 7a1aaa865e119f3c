#include "game/script/value_array.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "game/script/script_heap.hpp"
#include "game/script/script_memory.hpp"

namespace tarvine::corvel {

// What moving values bytewise relies on: the reference holds nothing but the object's address,
// and a value holds nothing but that reference and its integer, with no hidden parts (no virtual
// table, no bases with data) that could point into the value itself.
static_assert(sizeof(object_ref) == sizeof(object*));
static_assert(std::is_standard_layout_v<value>);
static_assert(sizeof(value) <= sizeof(object*) + sizeof(std::int32_t) + alignof(value));
static_assert(alignof(value) <= alignof(std::max_align_t));  // std::realloc's alignment

namespace {
constexpr std::size_t value_array_first_capacity = 4;
}  // namespace

void value_array::push_back_growing(value v) {
    grow_to(size_ + 1);
    ::new (static_cast<void*>(data_ + size_)) value(std::move(v));
    ++size_;
}

void value_array::grow_to(std::size_t count) {
    if (count > max_size())
        throw std::length_error("value_array: too many values");
    const std::size_t doubled = capacity_ <= max_size() / 2 ? capacity_ * 2 : max_size();
    reallocate(std::max({count, doubled, value_array_first_capacity}));
}

void value_array::reallocate(std::size_t new_capacity) {
    if (new_capacity > max_size())
        throw std::length_error("value_array: too many values");
    // Only lists hold value arrays: what they grow by counts against what scripts may keep.
    // On failure the old block stays as it was, and so does the array.
    // The block comes from the heap its bytes are counted in: on a fresh thread, its own, which
    // the count makes.
    script_heap& heap = script_heap::current();
    const std::size_t added = (new_capacity - capacity_) * sizeof(value);
    script_memory::take(heap, added);
    const std::size_t bytes = new_capacity * sizeof(value);
    void* block = nullptr;
    if (pooled(new_capacity)) {
        try {
            block = heap.blocks().take(bytes);
        } catch (const std::bad_alloc&) {
        }
    } else if (pooled(capacity_)) {
        block = std::malloc(bytes);
    } else {
        block = std::realloc(static_cast<void*>(data_), bytes);
    }
    if (!block) {
        script_memory::give_back(added);
        throw std::bad_alloc();
    }
    // Out of a block of the heap's the values are copied (std::realloc moved the allocator's).
    if (pooled(capacity_) && data_) {
        std::memcpy(block, static_cast<void*>(data_), size_ * sizeof(value));
        script_heap::installed_blocks().give(data_, capacity_ * sizeof(value));
    }
    data_ = static_cast<value*>(block);
    capacity_ = new_capacity;
}

void value_array::release() noexcept {
    std::destroy(data_, data_ + size_);
    if (pooled(capacity_)) {
        if (data_)
            script_heap::installed_blocks().give(data_, capacity_ * sizeof(value));
    } else {
        std::free(static_cast<void*>(data_));
    }
    script_memory::give_back(capacity_ * sizeof(value));
}

}  // namespace tarvine::corvel
