#pragma once

// The script's growable list of values; stored in object streams as "list_object".

#include <vector>

#include "game/script/object.hpp"
#include "game/script/value.hpp"

namespace tarvine::corvel {

class list_object : public object {
public:
    list_object() = default;
    explicit list_object(std::vector<value> elements) : elements(std::move(elements)) {}
    // Element count, then the elements; the count only bounds the loop (the data is outside input).
    explicit list_object(deserializer& in);

    void serialize(serializer& out) const override;
    // "length" and "append"; any other name is the base's error.
    value call_method(const qstring& name, const std::vector<value>& args) override;
    value get_item(const value& index) override;
    // "[1, b, []]"; a list met again inside itself prints as "[...]".
    std::string to_string() const override;

    std::vector<value> elements;
};

}  // namespace tarvine::corvel
