#include "game/script/list_object.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include "game/script/cycle_collector.hpp"
#include "game/script/scripting_error.hpp"
#include "game/script/serialization/class_registry.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"

namespace tarvine::corvel {

namespace {
class_registration registration;
[[maybe_unused]] const class_registration* const registered =
    register_class<list_object>(registration, "list_object");
}  // namespace

list_object::list_object(deserializer& in) : object(in, holds_others) {
    script_memory::take(sizeof(list_object));
    try {
        read_elements(in);
    } catch (...) {
        // No destructor runs for a list that was never made.
        script_memory::give_back(sizeof(list_object));
        throw;
    }
}

void list_object::read_elements(deserializer& in) {
    std::int32_t count = 0;
    in.read_int(count);
    if (count < 0)
        throw deserializer::error(deserializer::past_end);
    // The block grows as the values are read, each taking a byte at least, to the count at last:
    // a damaged count takes no more memory than the values the stream really holds, and a list
    // the scripts kept within their budget is read back within it.
    in.read_held_values(elements, static_cast<std::size_t>(count));
}

void list_object::serialize(serializer& out) const {
    object::serialize(out);
    out.write_uint64(elements.size());
    out.write_values({elements.data(), elements.size()});
}

value list_object::call_method(const qstring& name, std::span<const value> args) {
    if (name == length_name())
        return value(length());
    if (name == append_name()) {
        append(args);
        return value(0);
    }
    return object::call_method(name, args);
}

void list_object::visit_held(held_visitor& visit) const {
    visit.each(elements);
}

void list_object::drop_held() noexcept {
    // Taken out first: what goes may be met by a destructor that looks at the list.
    value_array gone = std::move(elements);
}

value list_object::get_item(const value& index) {
    const std::int32_t i = index.to_int();
    if (i < 0 || static_cast<std::size_t>(i) >= elements.size())
        throw std::out_of_range("vector::at out of range");
    return elements[static_cast<std::size_t>(i)];
}

std::string list_object::to_string() const {
    std::string text;
    append_text(text, 0);
    if (text.size() > max_text_length) {
        text.resize(max_text_length);
        text += "...";
    }
    return text;
}

void list_object::append_text(std::string& out, int depth) const {
    // A list that contains itself, directly or through other lists, would print for ever.
    if (marked(printing_mark) || depth >= max_text_depth) {
        out += "[...]";
        return;
    }
    mark(printing_mark, true);
    struct clear_on_exit {
        const list_object& list;
        ~clear_on_exit() { list.mark(printing_mark, false); }
    } clear{*this};
    out += '[';
    for (std::size_t i = 0; i < elements.size() && out.size() <= max_text_length; ++i) {
        if (i != 0)
            out += ", ";
        const value& element = elements[i];
        if (const auto* inner = dynamic_cast<const list_object*>(element.object.get()))
            inner->append_text(out, depth + 1);
        else
            out += element.to_string();
    }
    out += ']';
}

}  // namespace tarvine::corvel
