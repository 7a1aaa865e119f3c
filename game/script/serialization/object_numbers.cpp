#include "game/script/serialization/object_numbers.hpp"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "tarvine/libs/buffer_memory.hpp"

namespace tarvine::corvel {

namespace {
constexpr int first_capacity_bits = 6;
// Heap objects are 16-byte aligned: the low four bits of an address tell nothing.
constexpr int alignment_bits = 4;
constexpr std::uint64_t golden = 0x9E3779B97F4A7C15;
// A list of this many objects or more has pages of its own (grow_mapped_block): from 8 MiB, where
// huge pages start, as a smaller one would take fresh small pages on every stream.
constexpr std::size_t mapped_list_length = std::size_t(1) << 20;

bool is_mapped(std::size_t list_capacity) {
    return list_capacity >= mapped_list_length;
}
}  // namespace

object_numbers::~object_numbers() {
    std::free(slots_);
    if (is_mapped(list_capacity_))
        tarvine::free_mapped_block(objects_, list_capacity_ * sizeof *objects_);
    else
        std::free(objects_);
}

std::size_t object_numbers::home(const object* o) const noexcept {
    const auto x =
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(o)) >> alignment_bits;
    return static_cast<std::size_t>((x + (x >> capacity_bits_) * golden) & (capacity_ - 1));
}

std::pair<std::uint64_t, bool> object_numbers::number(const object* o) {
    // Room for one more first, so that a failure changes nothing. At most half full: a probe
    // for a new object then stops after a slot or two.
    if (count_ == list_capacity_)
        grow_list();
    if (2 * (count_ + 1) > capacity_)
        grow_table();
    std::size_t i = home(o);
    for (; slots_[i] != 0; i = (i + 1) & (capacity_ - 1)) {
        if (objects_[slots_[i] - 1] == o)
            return {slots_[i], false};
    }
    objects_[count_++] = o;
    slots_[i] = static_cast<std::uint32_t>(count_);
    return {count_, true};
}

void object_numbers::grow_list() {
    // Numbers are stored in 32 bits.
    if (list_capacity_ >= std::numeric_limits<std::uint32_t>::max() / 2)
        throw std::bad_alloc();
    const std::size_t capacity = list_capacity_ ? 2 * list_capacity_ : 64;
    const std::size_t size = capacity * sizeof *objects_;
    void* grown;
    if (is_mapped(list_capacity_)) {
        grown = tarvine::grow_mapped_block(objects_, list_capacity_ * sizeof *objects_, size);
    } else {
        // A small list lives on the heap, whose pages the last stream already touched.
        grown =
            is_mapped(capacity) ? tarvine::grow_mapped_block(nullptr, 0, size) : std::malloc(size);
        if (grown && count_ != 0)
            std::memcpy(grown, objects_, count_ * sizeof *objects_);
        if (grown)
            std::free(objects_);
    }
    if (!grown)
        throw std::bad_alloc();
    objects_ = static_cast<const object**>(grown);
    list_capacity_ = capacity;
}

void object_numbers::grow_table() {
    const int bits = capacity_ ? capacity_bits_ + 1 : first_capacity_bits;
    const std::size_t capacity = std::size_t(1) << bits;
    // calloc: a large table comes from fresh pages, zero without being written, and is advised
    // for huge pages before their first touch.
    auto* slots = static_cast<std::uint32_t*>(std::calloc(capacity, sizeof(std::uint32_t)));
    if (!slots)
        throw std::bad_alloc();
    tarvine::advise_huge_pages(slots, capacity * sizeof(std::uint32_t));
    std::free(slots_);
    slots_ = slots;
    capacity_ = capacity;
    capacity_bits_ = bits;
    // In number order, which is nearly address order: the table fills nearly in order too.
    for (std::size_t k = 0; k < count_; ++k) {
        std::size_t at = home(objects_[k]);
        while (slots_[at] != 0)
            at = (at + 1) & (capacity_ - 1);
        slots_[at] = static_cast<std::uint32_t>(k + 1);
    }
}

}  // namespace tarvine::corvel
