#include "game/script/block_pool.hpp"

#include <sys/mman.h>

namespace tarvine::corvel {

void* block_pool::take_in_new_chunk(std::size_t c) {
    const std::size_t size = c * granule;
    // The chunks in front with no room left stand aside until a block of theirs comes back.
    while (chunk* const in = room_[c]) {
        if (void* const block = in->take(size))
            return block;
        in->unlink();
        in->push(full_);
        in->has_room = false;
    }
    chunk* in = spare_;
    if (in) {
        in->unlink();
        spare_bytes_ -= chunk_bytes;
    } else {
        in = map_chunk();
        if (state_ == state::fresh) {
            state_ = state::open;
            if (on_open_)
                on_open_();
        }
    }
    char* const start = reinterpret_cast<char*>(in) + header_bytes;
    poison(start, chunk_bytes - header_bytes);
    in->free = nullptr;
    in->fresh = start;
    in->end = start + (chunk_bytes - header_bytes) / size * size;
    in->in_use = 0;
    in->whole = static_cast<std::uint16_t>(size);
    if (state_ == state::closed) {
        // A chunk for the one block, which goes with it: a closed pool keeps nothing.
        in->owner = nullptr;
        in->has_room = false;
        in->next = nullptr;
        in->link = &in->next;
    } else {
        in->owner = this;
        in->has_room = true;
        in->push(room_[c]);
    }
    return in->take(size);
}

void block_pool::settle(chunk* in) noexcept {
    const std::size_t c = in->whole / granule;
    if (!in->has_room) {
        in->unlink();
        in->push(room_[c]);
        in->has_room = true;
    }
    // The one chunk of its class with room stays, empty, for the next block of the class: a
    // string made and dropped in turn costs no chunk each time.
    if (in->in_use == 0 && (room_[c] != in || in->next))
        retire(in);
}

void block_pool::give_elsewhere(chunk* in, void* block, std::size_t size) noexcept {
    if (in->owner) {
        in->owner->give(block, size);
        return;
    }
    poison(block, rounded(size));
    if (--in->in_use == 0)
        free_chunk(in);
}

void block_pool::release(void* block, std::size_t size) noexcept {
    if (size > largest) {
        ::operator delete(block);
        return;
    }
    give_elsewhere(chunk::of(block), block, size);
}

void block_pool::retire(chunk* in) noexcept {
    in->unlink();
    if (spare_bytes_ + chunk_bytes <= most_kept && state_ != state::closed) {
        in->has_room = false;
        in->push(spare_);
        spare_bytes_ += chunk_bytes;
        return;
    }
    free_chunk(in);
}

// The system aligns a mapping to a page only: room for a chunk at any page is mapped, and what
// lies before and after the aligned chunk in it goes back at once.
block_pool::chunk* block_pool::map_chunk() {
    constexpr std::size_t room = 2 * chunk_bytes;
    void* const mapped =
        ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + chunk_bytes - 1) & ~std::uintptr_t{chunk_bytes - 1};
    if (aligned != start)
        ::munmap(mapped, aligned - start);
    ::munmap(reinterpret_cast<void*>(aligned + chunk_bytes), start + room - aligned - chunk_bytes);
    // Memory mapped where other memory was may still read as freed to the address sanitizer.
    unpoison(reinterpret_cast<void*>(aligned), chunk_bytes);
    return reinterpret_cast<chunk*>(aligned);
}

void block_pool::free_chunk(chunk* in) noexcept {
    // What the address sanitizer marked in it must not outlive it, in memory mapped there next.
    unpoison(in, chunk_bytes);
    ::munmap(in, chunk_bytes);
}

void block_pool::clear() noexcept {
    while (chunk* const in = spare_) {
        in->unlink();
        free_chunk(in);
    }
    spare_bytes_ = 0;
    for (chunk*& head : room_) {
        for (chunk* in = head; in;) {
            chunk* const next = in->next;
            if (in->in_use == 0) {
                in->unlink();
                free_chunk(in);
            }
            in = next;
        }
    }
}

void block_pool::close() noexcept {
    state_ = state::closed;
    clear();
    const auto let_go = [](chunk*& head) {
        while (chunk* const in = head) {
            in->unlink();
            // Its blocks in use go on; the last of them takes the chunk with it.
            in->owner = nullptr;
            in->next = nullptr;
            in->link = &in->next;
        }
    };
    for (chunk*& head : room_)
        let_go(head);
    let_go(full_);
}

std::size_t block_pool::kept_bytes() const noexcept {
    std::size_t kept = spare_bytes_;
    const auto add = [&kept](const chunk* head) {
        for (const chunk* in = head; in; in = in->next)
            kept += chunk_bytes - std::size_t{in->in_use} * in->whole;
    };
    for (const chunk* head : room_)
        add(head);
    add(full_);
    return kept;
}

}  // namespace tarvine::corvel
