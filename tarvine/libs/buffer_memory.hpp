#pragma once

#include <cstddef>
#include <string>

namespace tarvine {

// Makes `text` `size` bytes long, keeping the bytes it holds, without writing the new ones: for
// a string that a read or a decoder fills next. Zero-filling it first would be a second pass
// over every byte read, and on fresh memory the one that takes the page faults. The caller
// fills every new byte, or cuts the string back to the part it filled, before anything reads it.
void resize_for_overwrite(std::string& text, std::size_t size);

// Gives `text` room for exactly `capacity` bytes (no less than it holds), keeping its bytes.
// Large buffers are backed by huge pages where the system offers them: on a virtual machine the
// first touch of each small page costs microseconds, more than filling the page does.
void reserve_exact(std::string& text, std::size_t capacity);

// Asks for huge pages behind the whole 2 MiB pages of [start, start + size), before the memory
// is first touched. Only advice: where it is refused, the memory keeps small pages.
void advise_huge_pages(void* start, std::size_t size);

// Memory for an array that grows large: pages of its own, which the system maps on first touch,
// grown by moving the mapping rather than by copying into fresh pages (which the kernel clears
// first). Returns the grown block, or null with the old one kept; `block` null makes a new one.
void* grow_mapped_block(void* block, std::size_t old_size, std::size_t new_size);
void free_mapped_block(void* block, std::size_t size);

}  // namespace tarvine
