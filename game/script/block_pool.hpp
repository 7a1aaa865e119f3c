#pragma once

// Blocks of a few sizes, carved from chunks of the pool's own and kept when freed for the next
// request of their size. Scripts make and drop short strings and small lists by the thousand (a
// text built with "+" in a loop, a list of them dropped at once), often while thousands of others
// stay alive, and the general allocator costs several times a pointer bump for each: its fast
// bins are merged into the others whenever a large block is asked for, which a list that grows
// does, and the next small blocks are split out of those again, scattered over all it holds. One
// pool belongs to one script heap (script_heap), and so to one thread, as the script values do.
//
// A chunk serves blocks of one size: those given back first, then those never used yet, in
// turn. It is aligned to its size, so that a block finds its chunk's header by its address
// alone, whatever pool is installed when it goes, or none. It is mapped from the system as whole
// pages, so that it costs the process what the pool counts for it: the allocator pads a block
// aligned to its size by up to as much again, which the pool's bound would not see. A chunk
// whose blocks are all given back is kept for the next blocks of any size while the empty chunks
// stay within most_kept, and goes back to the system past that; a new chunk is made only when
// every chunk of the size is full. So what the pool holds beyond the blocks in use is at most
// most_kept in empty chunks, one chunk per size, and the free blocks of chunks still in use,
// which are no more than the blocks in use were at their most.
//
// close() gives back every chunk none of whose blocks is in use, after which the pool keeps
// none: a heap closes its pool as it ends. A chunk with blocks still in use (strings a static
// holds, dropped at exit) goes on by itself, known to no pool, and goes back to the system with
// the last of them.

#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace tarvine::corvel {

class block_pool {
public:
    // Blocks up to this size come from chunks, in classes a granule apart.
    static constexpr std::size_t granule = 16;
    static constexpr std::size_t largest = 96;
    // The size and alignment of a chunk: a thousand blocks of a class or more, over which the
    // cost of mapping it is spread. A chunk's pages take memory only once written, as its blocks
    // are first taken, so that a few strings take little of it.
    static constexpr std::size_t chunk_bytes = std::size_t{64} << 10;
    // At most these many bytes of empty chunks are kept: a quarter of what the game's scripts
    // may hold (script_memory), so that a pool stays small beside the game, whatever was dropped
    // at once.
    static constexpr std::size_t most_kept = std::size_t{1} << 20;

    // `on_open` runs when the pool makes its first chunk: a thread's pool may arrange there for
    // its close at the thread's end.
    constexpr explicit block_pool(void (*on_open)() noexcept = nullptr) noexcept
        : on_open_(on_open) {}
    // A pool closed from the start, which keeps no block: any thread may give it blocks, which
    // go back to their own pools or chunks.
    struct keeps_none_t {
        explicit keeps_none_t() = default;
    };
    static constexpr keeps_none_t keeps_none{};
    constexpr explicit block_pool(keeps_none_t) noexcept
        : state_(state::closed), on_open_(nullptr) {}
    block_pool(const block_pool&) = delete;
    block_pool& operator=(const block_pool&) = delete;
    ~block_pool() { close(); }

    // The size of the block given for a request of `size` bytes: the top of its class, so
    // that any block of the class serves it.
    static constexpr std::size_t rounded(std::size_t size) noexcept {
        return size <= largest ? class_of(size) * granule : size;
    }

    // A block of rounded(size) bytes; raises std::bad_alloc as operator new does.
    void* take(std::size_t size) {
        if (size <= largest) {
            const std::size_t c = class_of(size);
            if (chunk* const in = room_[c]) [[likely]] {
                if (void* const block = in->take(c * granule)) [[likely]]
                    return block;
            }
            return take_in_new_chunk(c);
        }
        return ::operator new(size);
    }

    // Gives back a block that take(size) of this pool or another gave.
    void give(void* block, std::size_t size) noexcept {
        if (size > largest) {
            ::operator delete(block);
            return;
        }
        chunk* const in = chunk::of(block);
        if (in->owner != this) [[unlikely]] {
            give_elsewhere(in, block, size);
            return;
        }
        // A chunk that was full or is now empty changes its list.
        if (!in->give(block, rounded(size)) || !in->has_room) [[unlikely]]
            settle(in);
    }

    // Gives back a block that take(size) of any pool gave, where no pool is at hand: to the
    // pool of its chunk, or with its chunk, once that pool closed and the chunk's last block
    // went.
    static void release(void* block, std::size_t size) noexcept;

    // The empty chunks go back to the system.
    void clear() noexcept;

    // Every chunk none of whose blocks is in use goes back, the others go on by themselves,
    // and blocks given from now on go to their chunks or the system.
    void close() noexcept;

    // The bytes of the pool's chunks that no block in use holds.
    std::size_t kept_bytes() const noexcept;

private:
    struct free_block {
        free_block* next;
    };

    // A chunk's header, at its start; its blocks follow.
    struct chunk {
        // Null once the pool closed: the chunk ends with its last block in use.
        block_pool* owner;
        // The blocks given back, then those never taken, from `fresh` to `end`.
        free_block* free;
        char* fresh;
        char* end;
        // The chunk in the list after it, and the link that points at it (the list's head or
        // the one before's `next`).
        chunk* next;
        chunk** link;
        std::uint32_t in_use;
        // The size of its blocks.
        std::uint16_t whole;
        // Whether it stands in its class's list of chunks with room (else in the full ones').
        bool has_room;

        static chunk* of(void* block) noexcept {
            return reinterpret_cast<chunk*>(reinterpret_cast<std::uintptr_t>(block) &
                                            ~std::uintptr_t{chunk_bytes - 1});
        }

        void* take(std::size_t size) noexcept {
            if (free_block* const block = free) {
                unpoison(block, size);
                free = block->next;
                ++in_use;
                return block;
            }
            if (fresh != end) {
                char* const block = fresh;
                fresh += size;
                ++in_use;
                unpoison(block, size);
                return block;
            }
            return nullptr;
        }

        // Whether a block is still in use after it.
        bool give(void* block, std::size_t size) noexcept {
            auto* const kept = static_cast<free_block*>(block);
            kept->next = free;
            free = kept;
            poison(kept, size);
            return --in_use != 0;
        }

        void unlink() noexcept {
            *link = next;
            if (next)
                next->link = link;
        }
        void push(chunk*& head) noexcept {
            next = head;
            if (head)
                head->link = &next;
            head = this;
            link = &head;
        }
    };
    static constexpr std::size_t header_bytes = (sizeof(chunk) + granule - 1) / granule * granule;

    enum class state : std::uint8_t { fresh, open, closed };
    static constexpr std::size_t classes = largest / granule + 1;

    // A block of no bytes is one of a granule, which has room for the link.
    static constexpr std::size_t class_of(std::size_t size) noexcept {
        return size == 0 ? 1 : (size + granule - 1) / granule;
    }

    [[gnu::cold]] void* take_in_new_chunk(std::size_t c);
    [[gnu::cold]] void settle(chunk* in) noexcept;
    [[gnu::cold]] static void give_elsewhere(chunk* in, void* block, std::size_t size) noexcept;
    // The chunk goes, a spare kept within most_kept, or back to the system.
    void retire(chunk* in) noexcept;
    static chunk* map_chunk();
    static void free_chunk(chunk* in) noexcept;

    // Under the address sanitizer a block not in use reads as freed: a use after free of what
    // it held is still reported, and so is a write past a block into the chunk's free room.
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

    // For each class, its chunks with room, the one to take from first; the full ones; the
    // empty ones kept for any class.
    chunk* room_[classes] = {};
    chunk* full_ = nullptr;
    chunk* spare_ = nullptr;
    std::size_t spare_bytes_ = 0;
    state state_ = state::fresh;
    void (*on_open_)() noexcept;
};

}  // namespace tarvine::corvel
