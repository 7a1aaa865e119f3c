#include "game/script/value_stack.hpp"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>

#include "game/script/scripting_error.hpp"

namespace tarvine::corvel {

constinit thread_local value* value_stack::start_ = nullptr;
constinit thread_local value* value_stack::top_ = nullptr;
constinit thread_local value* value_stack::end_ = nullptr;
constinit thread_local value* value_stack::limit_ = nullptr;

// The block of a thread's stack, given back when the thread ends. Mapped, not allocated: the
// system gives it pages as the stack first reaches them, so a thread whose scripts stay shallow
// holds a few pages of it. What follows it is mapped without access, as much as the largest
// pages are, which costs no memory.
class value_stack::block {
public:
    block()
        : start_(::mmap(nullptr, bytes + guard_bytes, PROT_NONE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)) {
        if (start_ == MAP_FAILED)
            throw scripting_error("Script stack exhausted.");
        // Mapped again over its start rather than opened with mprotect: the thread's first run
        // makes the block, and mmap alone binds no further library function on the way.
        if (::mmap(start_, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0) == MAP_FAILED) {
            ::munmap(start_, bytes + guard_bytes);
            throw scripting_error("Script stack exhausted.");
        }
    }
    ~block() {
        ::munmap(start_, bytes + guard_bytes);
        value_stack::start_ = nullptr;
        top_ = nullptr;
        end_ = nullptr;
        limit_ = nullptr;
    }
    block(const block&) = delete;
    block& operator=(const block&) = delete;

    value* start() const noexcept { return static_cast<value*>(start_); }

    static constexpr std::size_t bytes = value_stack::capacity * sizeof(value);
    static constexpr std::size_t guard_bytes = std::size_t{64} << 10;

private:
    void* start_;
};

void value_stack::reserve(std::size_t count) {
    if (!end_) {
        static thread_local const block reserved;
        start_ = reserved.start();
        top_ = start_;
        set_end(start_ + kept);
    }
    // The room asked for is one more than `count`, as in make_room: past its limit, a call of
    // few arguments still runs where they fit. Past the values kept, the whole block is the
    // stack's until the runs return (give_back).
    if (count < static_cast<std::size_t>(end_ - top_))
        return;
    if (count < static_cast<std::size_t>(start_ + capacity - top_)) {
        set_end(start_ + capacity);
        return;
    }
    throw scripting_error("Script stack exhausted.");
}

void value_stack::give_back_pages() noexcept {
    // Only an empty stack: a run under way may hold values past those kept, and room above the
    // top that a call made and has not filled yet.
    if (top_ != start_)
        return;
    // Whole pages go, of up to 64 KiB.
    static_assert(kept * sizeof(value) % (std::size_t{64} << 10) == 0);
    ::madvise(start_ + kept, (capacity - kept) * sizeof(value), MADV_DONTNEED);
    set_end(start_ + kept);
}

void value_stack::check_clear(const value* first, const value* end) noexcept {
    for (const value* v = first; v != end; ++v) {
        if (v->object || v->integer != 0) [[unlikely]] {
            // The runs would read it as a local that holds 0, and nothing would free what it
            // holds: no run can go on.
            std::fprintf(stderr,
                         "The script value stack holds a value at %zu (its top at %zu) where it "
                         "holds only 0: a frame that ended there did not destroy it\n",
                         static_cast<std::size_t>(v - start_),
                         static_cast<std::size_t>(top_ - start_));
            std::abort();
        }
    }
}

}  // namespace tarvine::corvel
