#pragma once

// Blocks of a few sizes, kept when freed for the next request of their size. Scripts make and
// drop short strings by the thousand (a text built with "+" in a loop, a list of them dropped
// at once), and the general allocator's bins cost several times a push and a pop: its fast bins
// are merged into the others whenever a large block is asked for, which a list that grows
// does, and the next small blocks are split out of those again. One pool belongs to one script
// heap (script_heap), and so to one thread, as the script values do.
//
// What gives a pool's blocks back is close(), after which it keeps none: a heap closes its pool
// as it ends, and the strings that go after it (a static's, at exit) give their blocks to the
// pool of the heap installed then, or to the allocator.

#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace tarvine::corvel {

class block_pool {
public:
    // Blocks up to this size are kept, in classes a granule apart.
    static constexpr std::size_t granule = 16;
    static constexpr std::size_t largest = 96;
    // At most these many bytes are kept: a quarter of what the game's scripts may hold
    // (script_memory), so that a pool stays small beside the game, whatever was dropped at once.
    static constexpr std::size_t most_kept = std::size_t{1} << 20;

    // `on_open` runs when the pool is first asked to keep a block, before it keeps any: a
    // thread's pool arranges there for its close at the thread's end.
    constexpr explicit block_pool(void (*on_open)() noexcept = nullptr) noexcept
        : on_open_(on_open) {}
    // A pool closed from the start, which keeps no block: any thread may give it blocks, which
    // go straight back to the allocator.
    struct keeps_none_t {
        explicit keeps_none_t() = default;
    };
    static constexpr keeps_none_t keeps_none{};
    constexpr explicit block_pool(keeps_none_t) noexcept
        : state_(state::closed), on_open_(nullptr) {}
    block_pool(const block_pool&) = delete;
    block_pool& operator=(const block_pool&) = delete;

    // The size of the block given for a request of `size` bytes: the top of its class, so
    // that any block kept in the class serves it.
    static constexpr std::size_t rounded(std::size_t size) noexcept {
        return size <= largest ? class_of(size) * granule : size;
    }

    // A block of rounded(size) bytes; raises std::bad_alloc as operator new does.
    void* take(std::size_t size) {
        if (size <= largest) {
            free_block*& head = heads_[class_of(size)];
            if (free_block* block = head) {
                unpoison(block, rounded(size));
                head = block->next;
                room_ += rounded(size);
                return block;
            }
            return ::operator new(rounded(size));
        }
        return ::operator new(size);
    }

    // Gives back a block that take(size) gave.
    void give(void* block, std::size_t size) noexcept {
        const std::size_t whole = rounded(size);
        // A pool not yet open or closed has no room, so that its state costs the path of
        // every kept block no test of its own.
        if (size > largest || (whole > room_ && !open_for(whole))) {
            ::operator delete(block);
            return;
        }
        auto* kept = static_cast<free_block*>(block);
        free_block*& head = heads_[whole / granule];
        kept->next = head;
        head = kept;
        room_ -= whole;
        poison(kept, whole);
    }

    // The blocks kept go back to the allocator.
    void clear() noexcept {
        for (std::size_t c = 0; c < classes; ++c) {
            while (free_block* block = heads_[c]) {
                unpoison(block, c * granule);
                heads_[c] = block->next;
                ::operator delete(block);
            }
        }
        room_ = state_ == state::open ? most_kept : 0;
    }

    // The blocks kept go back, and blocks given from now on go straight to the allocator.
    void close() noexcept {
        state_ = state::closed;
        clear();
    }

    std::size_t kept_bytes() const noexcept {
        return state_ == state::open ? most_kept - room_ : 0;
    }

private:
    struct free_block {
        free_block* next;
    };
    enum class state : std::uint8_t { fresh, open, closed };
    static constexpr std::size_t classes = largest / granule + 1;

    // A block of no bytes is one of a granule, which has room for the link.
    static constexpr std::size_t class_of(std::size_t size) noexcept {
        return size == 0 ? 1 : (size + granule - 1) / granule;
    }

    // Whether a block of `whole` bytes may be kept where the room seemed short: a fresh pool
    // opens, a full or closed one keeps no more.
    bool open_for(std::size_t whole) noexcept {
        if (state_ != state::fresh)
            return false;
        if (on_open_)
            on_open_();
        state_ = state::open;
        room_ = most_kept;
        return whole <= room_;
    }

    // Under the address sanitizer a kept block reads as freed: a use after free of what it
    // held is still reported.
    static void poison([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size) noexcept {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_POISON_MEMORY_REGION(block, size);
#endif
    }
    static void unpoison([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size) noexcept {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_UNPOISON_MEMORY_REGION(block, size);
#endif
    }

    free_block* heads_[classes] = {};
    // The bytes the pool may still keep.
    std::size_t room_ = 0;
    state state_ = state::fresh;
    void (*on_open_)() noexcept;
};

}  // namespace tarvine::corvel
