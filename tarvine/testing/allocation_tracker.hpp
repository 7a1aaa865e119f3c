#pragma once

// Replaces the global operator new and delete of the test program, so that tests can see the
// largest single request and the most bytes held at once while tracking is on (damaged data must
// fail before it allocates what it claims; reading a file must not hold it twice) and can make
// requests fail (code that must release without allocating).
//
// The replacement functions are in allocation_tracker_operators.hpp: a test program that tracks
// allocations includes that header in exactly one source file.

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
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
// While tracking, of the requests of the thread that sets it: how many more are admitted before
// one fails with std::bad_alloc, those after it admitted again (the maximum: none fails), so that
// a test can fail each allocation of an operation in turn. The thread's own: another thread's
// allocations meanwhile neither count nor fail.
inline thread_local std::size_t requests_before_failure = std::numeric_limits<std::size_t>::max();
// While tracking: the bytes allocated and not released since tracking began (malloc's usable
// sizes), and the most of them at any moment.
inline std::atomic<std::int64_t> live_bytes{0};
inline std::atomic<std::int64_t> peak_bytes{0};

inline void count_bytes(void* p, std::int64_t sign) {
    const std::int64_t now = live_bytes +=
        sign * static_cast<std::int64_t>(::malloc_usable_size(p));
    std::int64_t seen = peak_bytes;
    while (now > seen && !peak_bytes.compare_exchange_weak(seen, now)) {
    }
}

inline void release(void* p) {
    if (tracking && p)
        count_bytes(p, -1);
    std::free(p);
}

// Counts a request, or refuses it with std::bad_alloc.
inline void admit(std::size_t size) {
    if (failing)
        throw std::bad_alloc();
    if (tracking) {
        std::size_t seen = largest_request;
        while (size > seen && !largest_request.compare_exchange_weak(seen, size)) {
        }
        if (size > refused_above)
            throw std::bad_alloc();
        if (const std::size_t left = requests_before_failure;
            left != std::numeric_limits<std::size_t>::max()) {
            requests_before_failure =
                left == 0 ? std::numeric_limits<std::size_t>::max() : left - 1;
            if (left == 0)
                throw std::bad_alloc();
        }
    }
}

inline void* counted(void* p) {
    if (!p)
        throw std::bad_alloc();
    if (tracking)
        count_bytes(p, 1);
    return p;
}

inline void* allocate(std::size_t size) {
    admit(size);
    return counted(std::malloc(size ? size : 1));
}

// The same for a request of an alignment above malloc's.
inline void* allocate(std::size_t size, std::align_val_t alignment) {
    admit(size);
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    return counted(std::aligned_alloc(align, size ? (size + align - 1) / align * align : align));
}

// Tracks the largest request and the bytes held at the peak from construction to destruction,
// refusing requests above the limit.
class tracked_scope {
public:
    explicit tracked_scope(std::size_t refuse_above = std::numeric_limits<std::size_t>::max()) {
        largest_request = 0;
        live_bytes = 0;
        peak_bytes = 0;
        refused_above = refuse_above;
        tracking = true;
    }
    ~tracked_scope() {
        tracking = false;
        refused_above = std::numeric_limits<std::size_t>::max();
        requests_before_failure = std::numeric_limits<std::size_t>::max();
    }
    tracked_scope(const tracked_scope&) = delete;
    tracked_scope& operator=(const tracked_scope&) = delete;
};

}  // namespace tarvine::testing::allocations
