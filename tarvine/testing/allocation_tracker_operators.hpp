#pragma once

// The test program's replacement of the global operator new and delete for the allocation
// tracker. Defines them: include it in exactly one source file of a test program.

#include <cstddef>
#include <cstdlib>

#include "tarvine/testing/allocation_tracker.hpp"

// Kept out of line: inlined, the compiler would see memory from operator new reach free().
void* operator new(std::size_t size) {
    return tarvine::testing::allocations::allocate(size);
}
void* operator new[](std::size_t size) {
    return tarvine::testing::allocations::allocate(size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    tarvine::testing::allocations::release(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
    tarvine::testing::allocations::release(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    tarvine::testing::allocations::release(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
    tarvine::testing::allocations::release(p);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return tarvine::testing::allocations::allocate(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return tarvine::testing::allocations::allocate(size, alignment);
}
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept {
    tarvine::testing::allocations::release(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t) noexcept {
    tarvine::testing::allocations::release(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    tarvine::testing::allocations::release(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    tarvine::testing::allocations::release(p);
}
