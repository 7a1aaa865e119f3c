#pragma once

// A script value: a signed 32-bit integer or a counted reference to an object, never both.

#include <cstdint>
#include <iosfwd>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include <boost/operators.hpp>

#include "game/script/object.hpp"

namespace tarvine::corvel {

// The remaining operators come from the compound assignments, < and ==. Note the partial
// order: a <= b is (a < b) or (a == b), so two values holding the same object satisfy both
// <= and >= although < never holds for objects.
class value : boost::partially_ordered<
                  value, boost::equality_comparable<value, boost::integer_arithmetic<value>>> {
public:
    value() noexcept = default;
    value(std::int32_t i) noexcept : integer(i) {}
    value(object_ref o) noexcept : object(std::move(o)) {}
    value(corvel::object* o) noexcept : object(o) {}
    // A new string object holding a copy of the text.
    value(std::string_view text);
    value(const char* text);
    value(const std::string& text) : value(std::string_view(text)) {}

    bool is_object() const noexcept { return static_cast<bool>(object); }
    // True for any object (also an empty list or string) and any non-zero integer.
    explicit operator bool() const noexcept { return is_object() || integer != 0; }

    // Inline: game variables and the built-ins' arguments convert at every use.
    std::int32_t to_int() const {
        if (object) [[unlikely]]
            not_an_integer();
        return integer;
    }
    std::string to_string() const;

    void set_attribute(const qstring& name, const value& v) const;
    // The object's method; a std::runtime_error it raises comes out as a scripting_error whose
    // message names the object and the method (raise_from_method).
    value call_method(const qstring& name, std::span<const value> args) const;
    [[noreturn, gnu::cold]] void raise_from_method(const qstring& name,
                                                   const std::runtime_error& e) const;
    // The error of a method called on an integer: "Scripting error", for "NAME() called on the
    // integer N" on the script's `line` (0: unknown).
    [[noreturn, gnu::cold]] void called_on_integer(const qstring& name, std::int32_t line) const;

    // Integers wrap around in 32 bits; / and % are floored.
    value& operator+=(const value& rhs);
    value& operator-=(const value& rhs);
    value& operator*=(const value& rhs);
    value& operator/=(const value& rhs);
    value& operator%=(const value& rhs);

    bool operator<(const value& rhs) const noexcept;
    // Not symmetric: when the left holds an object, that object's equals decides.
    bool operator==(const value& rhs) const;

    object_ref object;         // null when the value is an integer
    std::int32_t integer = 0;  // 0 whenever object is set

private:
    // scripting_error "object not convertible to int".
    [[noreturn, gnu::cold]] static void not_an_integer();
};

std::ostream& operator<<(std::ostream& out, const value& v);

// What a value is, for the cause of an error: "the integer 0", "a string", "a list", "an object
// of class Monster".
std::string kind_of(const value& v);

using unary_operator = value (*)(const value&);
using binary_operator = value (*)(const value&, const value&);

// The meanings of the script's operators; comparisons give the integers 1 and 0.
value op_not(const value& a);
value op_negate(const value& a);
value op_multiply(const value& a, const value& b);
value op_divide(const value& a, const value& b);
value op_modulo(const value& a, const value& b);
value op_add(const value& a, const value& b);
value op_subtract(const value& a, const value& b);
value op_less(const value& a, const value& b);
value op_greater(const value& a, const value& b);
value op_less_equal(const value& a, const value& b);
value op_greater_equal(const value& a, const value& b);
value op_equal(const value& a, const value& b);
value op_not_equal(const value& a, const value& b);
value op_index(const value& a, const value& b);

}  // namespace tarvine::corvel
