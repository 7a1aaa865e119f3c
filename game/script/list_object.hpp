#pragma once

// The script's growable list of values; stored in object streams as "list_object".

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <typeinfo>
#include <vector>

#include "game/script/object.hpp"
#include "game/script/script_heap.hpp"
#include "game/script/script_memory.hpp"
#include "game/script/value.hpp"
#include "game/script/value_array.hpp"

namespace tarvine::corvel {

class list_object : public object {
public:
    // Each list counts against what scripts may keep (script_memory), its elements as they grow.
    list_object() : object(holds_others) { script_memory::take(sizeof(list_object)); }
    explicit list_object(std::vector<value> elements)
        : object(holds_others), elements(std::move(elements)) {
        script_memory::take(sizeof(list_object));
    }
    // Element count, then the elements, read once the constructor returns (deserializer.hpp);
    // the block grows to the count as they are read (the data is outside input).
    explicit list_object(deserializer& in);
    ~list_object() override { script_memory::give_back(sizeof(list_object)); }

    // Scripts make and drop lists by the thousand, and walk lists of lists: a list is a block of
    // its heap's (block_pool), as a string is. Lists made one after another lie side by side
    // there, so that a walk in the order they were made reads on in memory, whatever blocks the
    // general allocator has scattered in between; one dropped leaves its block for the next.
    static void* operator new(std::size_t size) { return script_heap::current_blocks().take(size); }
    static void operator delete(void* block, std::size_t size) noexcept {
        script_heap::installed_blocks().give(block, size);
    }

    void serialize(serializer& out) const override;
    // "length" and "append"; any other name is the base's error.
    value call_method(const qstring& name, std::span<const value> args) override;
    // The two methods themselves, which the evaluator calls directly on plain lists.
    std::int32_t length() const noexcept { return static_cast<std::int32_t>(elements.size()); }
    void append(std::span<const value> values) {
        if (values.size() == 1)
            elements.push_back(values.front());
        else
            elements.append(values.begin(), values.end());
    }
    value get_item(const value& index) override;
    // "[1, b, []]"; a list met again inside itself, or nested deeper than max_text_depth,
    // prints as "[...]"; a text longer than max_text_length is cut there and ends with "...".
    // Lists from a saved game can nest as deep as the stream is long and share elements, so the
    // text is built in one pass and stays bounded.
    std::string to_string() const override;
    void visit_held(held_visitor& visit) const override;
    void drop_held() noexcept override;

    static const qstring& length_name() {
        static const qstring name("length");
        return name;
    }
    static const qstring& append_name() {
        static const qstring name("append");
        return name;
    }

    static constexpr int max_text_depth = 256;
    static constexpr std::size_t max_text_length = std::size_t{1} << 20;  // bytes

    value_array elements;

private:
    void read_elements(deserializer& in);
    void append_text(std::string& out, int depth) const;
};

}  // namespace tarvine::corvel
