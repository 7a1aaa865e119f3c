/*
 * Keeps an array in one heap block, a header followed by the elements, that several handles can
 * share. A handle is a single pointer: copying it raises the block's share count, and release()
 * lowers the count and frees the block with the last handle. Elements are read-only from outside,
 * so push_back() is the one place where sharing has to end. It appends in place when this handle
 * is alone and there is room, and otherwise builds a new block and swaps it in. The atomic count
 * covers different handles to one block; a single handle used from several threads still needs a
 * lock.
 */
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>

namespace tarvine {

// A shared, copy-on-write array: copying a handle shares the block; appending to a shared
// (or full) block first gives this handle a block of its own. The share count is atomic, so
// handles to one block may be copied and dropped on different threads.
template <class T>
class dyn_cow_array {
public:
    // An empty array has no block, so it costs no allocation.
    dyn_cow_array() noexcept = default;
    dyn_cow_array(const dyn_cow_array& other) noexcept : block_(other.block_) {
        // Relaxed order is enough: `other` holds a share throughout, so the block cannot be freed
        // meanwhile.
        if (block_)
            block_->shares.fetch_add(1, std::memory_order_relaxed);
    }
    dyn_cow_array(dyn_cow_array&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    ~dyn_cow_array() { release(block_); }

    dyn_cow_array& operator=(const dyn_cow_array& other) noexcept {
        // The new share is taken before the old block is released, so self-assignment works. After
        // the swap the old block leaves with `copy`.
        dyn_cow_array copy(other);
        std::swap(block_, copy.block_);
        return *this;
    }
    dyn_cow_array& operator=(dyn_cow_array&& other) noexcept {
        dyn_cow_array taken(std::move(other));
        std::swap(block_, taken.block_);
        return *this;
    }

    std::size_t size() const noexcept {
        return block_ ? static_cast<std::size_t>(block_->size) : 0;
    }
    bool empty() const noexcept { return size() == 0; }

    // The reference can dangle after a push_back() on this handle, which may free the block.
    const T& at(std::size_t index) const {
        if (index >= size())
            throw std::out_of_range("dyn_cow_array::at");
        return block_->elements()[index];
    }

    void push_back(const T& value) {
        T copy(value);  // value may live in this very array
        // A count of 1 means this handle is alone, and a new share could come only from copying
        // this handle. The acquire makes visible what other threads did with the block before
        // dropping their shares.
        if (block_ && block_->shares.load(std::memory_order_acquire) == 1 &&
            block_->size < block_->capacity) {
            ::new (block_->elements() + block_->size) T(std::move(copy));
            // Raised after the element is built, so a throwing constructor leaves the array as it
            // was.
            ++block_->size;
            return;
        }
        std::uint64_t capacity = 8;
        // The capacity must exceed the size to leave room for the new element: a size of 3 gives
        // 8, a size of 8 gives 16 and a size of 20 gives 32.
        while (capacity <= size())
            capacity *= 2;
        block* fresh = allocate(capacity);
        // A sole owner may move its elements out; in a shared block they have to be copied, since
        // other handles still read them.
        const bool sole = block_ && block_->shares.load(std::memory_order_acquire) == 1;
        try {
            for (std::size_t i = 0; i < size(); ++i) {
                if (sole)
                    ::new (fresh->elements() + i) T(std::move(block_->elements()[i]));
                else
                    ::new (fresh->elements() + i) T(block_->elements()[i]);
                // The size follows each finished element, so that release() in the handler
                // destroys exactly those that were built.
                fresh->size = i + 1;
            }
            ::new (fresh->elements() + fresh->size) T(std::move(copy));
            ++fresh->size;
        } catch (...) {
            release(fresh);
            throw;
        }
        // The new block is in place before the old one loses this handle's share.
        release(std::exchange(block_, fresh));
    }

private:
    struct block {
        std::atomic<std::uint64_t> shares;
        std::uint64_t capacity;
        std::uint64_t size;
        T* elements() noexcept {
            return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(this) + header_size());
        }
    };
    // Rounds the header up to a multiple of the element's alignment: a header of 24 bytes with an
    // alignment of 16 gives (24 + 15) / 16 * 16 = 32.
    static constexpr std::size_t header_size() {
        return (sizeof(block) + alignof(T) - 1) / alignof(T) * alignof(T);
    }
    // The stricter of the two alignments. Allocation and deletion must pass the same value.
    static constexpr std::align_val_t alignment() {
        return std::align_val_t(alignof(block) > alignof(T) ? alignof(block) : alignof(T));
    }

    static block* allocate(std::uint64_t capacity) {
        void* memory = ::operator new(
            header_size() + static_cast<std::size_t>(capacity) * sizeof(T), alignment());
        // The block starts with one share, which belongs to the caller, and no elements.
        return ::new (memory) block{{1}, capacity, 0};
    }

    static void release(block* b) noexcept {
        // fetch_sub returns the count before the subtraction, so 1 marks the last handle. Its
        // acquire and release order puts other threads' uses of the block before the destruction
        // below.
        if (!b || b->shares.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        for (std::uint64_t i = b->size; i > 0; --i)
            b->elements()[i - 1].~T();
        b->~block();
        ::operator delete(static_cast<void*>(b), alignment());
    }

    block* block_ = nullptr;
};

}  // namespace tarvine
