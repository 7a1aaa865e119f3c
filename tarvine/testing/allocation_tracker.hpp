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
#include <limits>
#include <new>

namespace tarvine::testing::allocations {

inline std::atomic<bool> tracking{false};
inline std::atomic<std::size_t> largest_request{0};
// While tracking, a request above it is still counted but fails with std::bad_alloc instead of
// reaching malloc: a test of damaged data stays cheap when the check it tests is missing.
inline std::atomic<std::size_t> refused_above{std::numeric_limits<std::size_t>::max()};
// While set, every request fails with std::bad_alloc.
inline std::atomic<bool> failing{false};

inline void* allocate(std::size_t size) {
    if (failing)
        throw std::bad_alloc();
    if (tracking) {
        std::size_t seen = largest_request;
        while (size > seen && !largest_request.compare_exchange_weak(seen, size)) {
        }
        if (size > refused_above)
            throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// Tracks the largest request from construction to destruction, refusing those above the limit.
class tracked_scope {
public:
    explicit tracked_scope(std::size_t refuse_above = std::numeric_limits<std::size_t>::max()) {
        largest_request = 0;
        refused_above = refuse_above;
        tracking = true;
    }
    ~tracked_scope() {
        tracking = false;
        refused_above = std::numeric_limits<std::size_t>::max();
    }
    tracked_scope(const tracked_scope&) = delete;
    tracked_scope& operator=(const tracked_scope&) = delete;
};

}  // namespace tarvine::testing::allocations
