#include "game/script/value_stack.hpp"

#include <sys/mman.h>

#include "game/script/scripting_error.hpp"

namespace tarvine::corvel {

constinit thread_local value* value_stack::top_ = nullptr;
constinit thread_local value* value_stack::end_ = nullptr;
constinit thread_local value* value_stack::limit_ = nullptr;

// The block of a thread's stack, given back when the thread ends. Mapped, not allocated: the
// system gives it pages as the stack first reaches them, so a thread whose scripts stay shallow
// holds a few pages of it.
class value_stack::block {
public:
    block()
        : start_(::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)) {
        if (start_ == MAP_FAILED)
            throw scripting_error("Script stack exhausted.");
    }
    ~block() {
        ::munmap(start_, bytes);
        top_ = nullptr;
        end_ = nullptr;
        limit_ = nullptr;
    }
    block(const block&) = delete;
    block& operator=(const block&) = delete;

    value* start() const noexcept { return static_cast<value*>(start_); }

    static constexpr std::size_t bytes = value_stack::capacity * sizeof(value);

private:
    void* start_;
};

void value_stack::reserve(std::size_t count) {
    if (!end_) {
        static thread_local const block reserved;
        top_ = reserved.start();
        end_ = top_ + capacity;
        limit_ = end_ - few;
        if (count < capacity)
            return;
    }
    throw scripting_error("Script stack exhausted.");
}

}  // namespace tarvine::corvel
