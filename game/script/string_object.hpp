#pragma once

// The script's immutable byte string; stored in object streams as "string_object".

#include <string>

#include "game/script/object.hpp"
#include "game/script/value.hpp"

namespace tarvine::corvel {

class string_object : public object {
public:
    explicit string_object(std::string text) : text_(std::move(text)) {}
    explicit string_object(deserializer& in);

    void serialize(serializer& out) const override;
    std::string to_string() const override { return text_; }
    // Concatenation with another string; anything else is an error.
    value add(const value& other) override;
    // Equal to any value whose text has the same bytes: "12" equals 12, "[1]" equals [1].
    bool equals(const value& other) const override;

    const std::string& text() const noexcept { return text_; }

private:
    std::string text_;
};

}  // namespace tarvine::corvel
