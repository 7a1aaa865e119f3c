#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "game/script/object.hpp"

namespace tarvine::corvel {

// The numbers an object stream gives the objects it writes, by identity: object k is the k-th
// one numbered. An open-addressed table of numbers, probed linearly, over the list of objects,
// with no allocation per object.
//
// A stream writes objects that are mostly neighbours in memory (made together, held together),
// so an address's slot keeps its low bits: neighbours land in neighbouring slots, and writing a
// million objects walks the table nearly in order instead of missing the cache at random on
// every object. The address bits above the table's size are mixed in, so that objects a large
// power of two apart do not pile up in one run of slots.
//
// Fresh memory is what a large stream costs most: the kernel clears every page before its first
// use. So a slot is a 4-byte number, the table and the list ask for huge pages, which the kernel
// clears in one step each, and the list grows by moving its mapping, without fresh pages.
class object_numbers {
public:
    object_numbers() = default;
    ~object_numbers();
    object_numbers(const object_numbers&) = delete;
    object_numbers& operator=(const object_numbers&) = delete;

    // The number of `o` and false; or, for an object not numbered yet, the next number and
    // true. Raises std::bad_alloc with nothing changed.
    std::pair<std::uint64_t, bool> number(const object* o);

    std::size_t size() const noexcept { return count_; }
    // The objects in number order: object k at index k - 1.
    const object* const* objects() const noexcept { return objects_; }

private:
    std::size_t home(const object* o) const noexcept;
    void grow_list();
    void grow_table();

    std::uint32_t* slots_ = nullptr;  // 0: free; else a number
    std::size_t capacity_ = 0;        // of the table: a power of two, or 0
    int capacity_bits_ = 0;
    const object** objects_ = nullptr;
    std::size_t list_capacity_ = 0;
    std::size_t count_ = 0;
};

}  // namespace tarvine::corvel
