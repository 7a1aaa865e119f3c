#pragma once

// The script's immutable byte string; stored in object streams as "string_object". Its bytes
// follow the object in the same block, so that a string, and above all a join, costs one
// allocation.

#include <cstddef>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>

#include <boost/intrusive_ptr.hpp>

#include "game/script/object.hpp"
#include "game/script/value.hpp"

namespace tarvine::corvel {

class block_pool;

class string_object final : public object {
public:
    // The ways to make one: a copy of a text, a join of two or of many, and the stream's
    // factory.
    static boost::intrusive_ptr<string_object> make(std::string_view text);
    static boost::intrusive_ptr<string_object> joined(std::string_view head, std::string_view tail);
    static boost::intrusive_ptr<string_object> joined(std::span<const std::string_view> parts);
    static object_ref load(deserializer& in);

    void serialize(serializer& out) const override;
    std::string to_string() const override { return std::string(text()); }
    // Concatenation with another string; anything else is an error.
    value add(const value& other) override;
    // Equal to any value whose text has the same bytes: "12" equals 12, "[1]" equals [1].
    bool equals(const value& other) const override;

    std::string_view text() const noexcept { return {bytes(), size_}; }

    // The string of a value, or null when it holds none. Inline everywhere: a call costs more
    // than the test.
    [[gnu::always_inline]] static const string_object* of(const value& v) noexcept {
        const object* o = v.object.get();
        if (!o)
            return nullptr;
        // The exact class is enough (nothing derives from it), and cheaper than a cast; its own
        // type record first, which every string of this program has.
        const std::type_info& type = typeid(*o);
        return &type == &typeid(string_object) || type == typeid(string_object)
                   ? static_cast<const string_object*>(o)
                   : nullptr;
    }

    // The deleting destructor frees the whole block, bytes included, through this, and gives
    // its bytes back to the scripts' memory budget: it reads the size before the object ends.
    static void operator delete(string_object* s, std::destroying_delete_t) noexcept;

    // The blocks of strings (and lists) dropped while the heap installed was, kept for the next
    // ones (one that keeps none where no heap is installed).
    static block_pool& blocks() noexcept;

private:
    // Only the ways above make one, into a block of their own: a new-expression of the class
    // does not compile.
    static void* operator new(std::size_t) = delete;
    // The block for the object and `bytes` bytes of text, taken from the scripts' memory budget
    // in the heap installed, which is given.
    static void* make_block(script_heap& heap, std::size_t bytes);
    // A block whose object was never made, its constructor having failed.
    static void free_block(void* block, std::size_t bytes) noexcept;

    string_object(const script_heap& heap, std::string_view head, std::string_view tail) noexcept;
    string_object(const script_heap& heap, std::span<const std::string_view> parts) noexcept;
    string_object(deserializer& in, std::string_view text);

    char* bytes() noexcept { return reinterpret_cast<char*>(this + 1); }
    const char* bytes() const noexcept { return reinterpret_cast<const char*>(this + 1); }

    std::size_t size_;
};

}  // namespace tarvine::corvel
