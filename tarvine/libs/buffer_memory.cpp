#include "tarvine/libs/buffer_memory.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace tarvine {

namespace {
constexpr std::uintptr_t huge_page = 2 << 20;  // bytes
}  // namespace

// This file is built as C++23 (CMakeLists.txt), the first version with a way to size a string
// without writing it; the string is the same type in either version. Built otherwise, it still
// works, only with the zero fill.
void resize_for_overwrite(std::string& text, std::size_t size) {
#ifdef __cpp_lib_string_resize_and_overwrite
    // The size is the one asked for, not the one the operation is handed: GCC 12's library
    // hands it the capacity when the string has to grow.
    text.resize_and_overwrite(size, [size](char*, std::size_t) { return size; });
#else
    text.resize(size);
#endif
}

void reserve_exact(std::string& text, std::size_t capacity) {
    if (capacity <= text.capacity())
        return;
    // A fresh string, because the string's own growth would double its capacity past the size
    // asked for; advised before the copy touches it.
    std::string grown;
    grown.reserve(capacity);
    advise_huge_pages(grown.data(), capacity);
    grown.append(text);
    text.swap(grown);
}

void advise_huge_pages(void* start, std::size_t size) {
    // Below a few huge pages the memory mostly comes from the heap, already touched.
    if (size < 4 * huge_page)
        return;
    const auto first = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t begin = (first + huge_page - 1) & ~(huge_page - 1);
    const std::uintptr_t end = (first + size) & ~(huge_page - 1);
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void* grow_mapped_block(void* block, std::size_t old_size, std::size_t new_size) {
    void* grown = block ? ::mremap(block, old_size, new_size, MREMAP_MAYMOVE)
                        : ::mmap(nullptr, new_size, PROT_READ | PROT_WRITE,
                                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (grown == MAP_FAILED)
        return nullptr;
    advise_huge_pages(grown, new_size);
    return grown;
}

void free_mapped_block(void* block, std::size_t size) {
    if (block)
        ::munmap(block, size);
}

}  // namespace tarvine
