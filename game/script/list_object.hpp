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
#include "game/script/script_memory.hpp"
#include "game/script/string_object.hpp"
#include "game/script/value.hpp"
#include "game/script/value_array.hpp"

namespace tarvine::corvel {

class list_object : public object {
public:
    // Each list counts against what scripts may keep (script_memory), its elements as they grow.
    list_object() { script_memory::take(sizeof(list_object)); }
    explicit list_object(std::vector<value> elements) : elements(std::move(elements)) {
        script_memory::take(sizeof(list_object));
        for (const value& v : this->elements)
            nesting_ = std::max(nesting_, nesting_of(v) + 1);
    }
    // Element count, then the elements; the count only bounds the loop (the data is outside input).
    explicit list_object(deserializer& in);
    ~list_object() override { script_memory::give_back(sizeof(list_object)); }

    void serialize(serializer& out) const override;
    // "length" and "append"; any other name is the base's error.
    value call_method(const qstring& name, std::span<const value> args) override;
    // The two methods themselves, which the evaluator calls directly on plain lists.
    std::int32_t length() const noexcept { return static_cast<std::int32_t>(elements.size()); }
    // Raises scripting_error, appending nothing, when that would nest the list deeper than
    // max_script_nesting.
    void append(std::span<const value> values) {
        std::int32_t deepest = 0;
        for (const value& v : values)
            deepest = std::max(deepest, nesting_of(v));
        if (deepest >= nesting_) [[unlikely]]
            nest_around(deepest);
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

    static const qstring& length_name() {
        static const qstring name("length");
        return name;
    }
    static const qstring& append_name() {
        static const qstring name("append");
        return name;
    }

    // How deep lists nest in this one, itself counted: 1 when it holds no list. Kept as the list
    // is made and grows, from the nesting its elements had when they came.
    std::int32_t nesting() const noexcept { return nesting_; }
    // The nesting of the list a value holds, or 0.
    static std::int32_t nesting_of(const value& v) noexcept {
        const object* o = v.object.get();
        // Strings, the objects lists hold most, are told by their type record's address: the
        // comparison of two different records compares their names.
        if (!o || &typeid(*o) == &typeid(string_object))
            return 0;
        return typeid(*o) == typeid(list_object) ? static_cast<const list_object*>(o)->nesting_ : 0;
    }
    // The deepest a script may nest lists. A saved game takes objects nested no deeper than
    // deserializer::max_nesting, counting the monster that holds a list and the lists and
    // objects that hold the monster; the rest of that depth is left to them, so that whatever a
    // script builds can be saved.
    static constexpr std::int32_t max_script_nesting = 900;
    // For a list a script's list display has filled: raises scripting_error when its elements
    // nest it deeper than max_script_nesting.
    void check_script_nesting();

    static constexpr int max_text_depth = 256;
    static constexpr std::size_t max_text_length = std::size_t{1} << 20;  // bytes

    value_array elements;

private:
    void read_elements(deserializer& in);
    // The list now holds a list nested `inner` deep.
    void nest_around(std::int32_t inner);
    void append_text(std::string& out, int depth) const;

    // Set while the list's text is being made: script objects belong to one thread.
    mutable bool printing_ = false;
    std::int32_t nesting_ = 1;
};

}  // namespace tarvine::corvel
