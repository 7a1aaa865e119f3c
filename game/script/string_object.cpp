#include "game/script/string_object.hpp"

#include <cstring>
#include <limits>
#include <new>
#include <typeinfo>

#include "game/script/block_pool.hpp"
#include "game/script/script_heap.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/scripting_error.hpp"
#include "game/script/serialization/class_registry.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"

namespace tarvine::corvel {

namespace {
class_registration string_object_registration;
[[maybe_unused]] const class_registration* const string_object_registered =
    register_serializable_class(string_object_registration, "string_object",
                                registered_type_name(typeid(string_object)), &string_object::load);

// Copies the bytes of a part into a string. Most parts scripts join are a few bytes, for which a
// call of memcpy costs more than the copy: up to 16 bytes are copied by moves of fixed size,
// which may overlap but stay within the part and its place. memcpy wants valid pointers even
// for no bytes, and an empty view may hold none.
void copy_part(char* to, std::string_view part) noexcept {
    const char* from = part.data();
    const std::size_t n = part.size();
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

}  // namespace

block_pool& string_object::blocks() noexcept {
    return script_heap::installed_blocks();
}

// The block comes from the pool of the heap installed and goes back to the pool of the heap
// installed as it goes, its own (object::destroy), or to its chunk once that heap ended, whether
// the deleting destructor frees it or a failed constructor does; the budget counts the bytes
// asked for, not the pool's rounding.
void* string_object::make_block(script_heap& heap, std::size_t bytes) {
    if (bytes > std::numeric_limits<std::size_t>::max() - sizeof(string_object))
        throw std::bad_alloc();
    const std::size_t size = sizeof(string_object) + bytes;
    script_memory::take(heap, size);
    try {
        return heap.blocks_.take(size);
    } catch (...) {
        script_memory::give_back(size);
        throw;
    }
}

void string_object::free_block(void* block, std::size_t bytes) noexcept {
    const std::size_t size = sizeof(string_object) + bytes;
    if (script_heap* const heap = script_heap::installed()) [[likely]] {
        heap->held_ -= static_cast<std::ptrdiff_t>(size);
        heap->blocks_.give(block, size);
    } else {
        block_pool::release(block, size);
    }
}

void string_object::operator delete(string_object* s, std::destroying_delete_t) noexcept {
    const std::size_t bytes = s->size_;
    s->~string_object();
    free_block(s, bytes);
}

string_object::string_object(const script_heap& heap, std::string_view head,
                             std::string_view tail) noexcept
    : object(heap), size_(head.size() + tail.size()) {
    mark(leaf_mark, true);
    copy_part(bytes(), head);
    copy_part(bytes() + head.size(), tail);
}

string_object::string_object(const script_heap& heap,
                             std::span<const std::string_view> parts) noexcept
    : object(heap) {
    mark(leaf_mark, true);
    char* to = bytes();
    for (const std::string_view part : parts) {
        copy_part(to, part);
        to += part.size();
    }
    size_ = static_cast<std::size_t>(to - bytes());
}

string_object::string_object(deserializer& in, std::string_view text)
    : object(in), size_(text.size()) {
    mark(leaf_mark, true);
    if (!text.empty())
        std::memcpy(bytes(), text.data(), text.size());
}

boost::intrusive_ptr<string_object> string_object::make(std::string_view text) {
    return joined(text, {});
}

boost::intrusive_ptr<string_object> string_object::joined(std::string_view head,
                                                          std::string_view tail) {
    if (tail.size() > std::numeric_limits<std::size_t>::max() - head.size())
        throw std::bad_alloc();
    script_heap& heap = script_heap::current();
    void* block = make_block(heap, head.size() + tail.size());
    return boost::intrusive_ptr<string_object>(::new (block) string_object(heap, head, tail));
}

boost::intrusive_ptr<string_object> string_object::joined(std::span<const std::string_view> parts) {
    std::size_t size = 0;
    for (const std::string_view part : parts) {
        if (part.size() > std::numeric_limits<std::size_t>::max() - size)
            throw std::bad_alloc();
        size += part.size();
    }
    script_heap& heap = script_heap::current();
    void* block = make_block(heap, size);
    return boost::intrusive_ptr<string_object>(::new (block) string_object(heap, parts));
}

object_ref string_object::load(deserializer& in) {
    // The bytes come first, so that the block is made once at its size. A string holds no
    // objects, so it may take its place in the stream's table after reading them.
    const std::string_view text = in.read_string_bytes();
    in.charge(deserializer::block_bytes(sizeof(string_object) + text.size()));
    void* block = make_block(script_heap::current(), text.size());
    try {
        return object_ref(::new (block) string_object(in, text));
    } catch (...) {
        free_block(block, text.size());
        throw;
    }
}

void string_object::serialize(serializer& out) const {
    object::serialize(out);
    out.write_string(text());
}

value string_object::add(const value& other) {
    const string_object* rhs = of(other);
    if (!rhs)
        throw scripting_error("Addition between string and other not defined");
    return value(joined(text(), rhs->text()));
}

bool string_object::equals(const value& other) const {
    if (const string_object* rhs = of(other))
        return text() == rhs->text();
    return text() == other.to_string();
}

}  // namespace tarvine::corvel
