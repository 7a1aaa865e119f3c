#pragma once

// Replaces the global operator new and delete of the test program, so that tests can see the
// largest single request while tracking is on (damaged data must fail before it allocates what
// it claims) and can make requests fail (code that must release without allocating).
//
// The replacement functions are in allocation_tracker_operators.hpp: a test program that tracks
// allocations includes that header in exactly one source file.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace tarvine::testing::allocations {

inline std::atomic<bool> tracking{false};
inline std::atomic<std::size_t> largest_request{0};
// While set, every request fails with std::bad_alloc.
inline std::atomic<bool> failing{false};

inline void* allocate(std::size_t size) {
    if (failing)
        throw std::bad_alloc();
    if (tracking) {
        std::size_t seen = largest_request;
        while (size > seen && !largest_request.compare_exchange_weak(seen, size)) {
        }
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// Tracks the largest request from construction to destruction.
class tracked_scope {
public:
    tracked_scope() {
        largest_request = 0;
        tracking = true;
    }
    ~tracked_scope() { tracking = false; }
    tracked_scope(const tracked_scope&) = delete;
    tracked_scope& operator=(const tracked_scope&) = delete;
};

}  // namespace tarvine::testing::allocations
