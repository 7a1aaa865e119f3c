/*
 * Carries out the operations of a script value, in which an integer and an object take separate
 * paths. Integer arithmetic goes through the compound assignments, which hand the sums to
 * integer_ops. For an object on the left, adding, comparing for equality, indexing, calling
 * methods and setting attributes are left to the object itself. The op_ functions give all this
 * the uniform signatures of the operator pointer types, mostly through operators that Boost
 * derives. Operand kinds that do not fit raise a scripting_error worded with kind_of.
 */
#include "game/script/value.hpp"

#include <ostream>

#include "game/script/integer_ops.hpp"
#include "game/script/list_object.hpp"
#include "game/script/scripting_error.hpp"
#include "game/script/string_object.hpp"
#include "tarvine/core/format.hpp"

namespace tarvine::corvel {

value::value(std::string_view text) : object(string_object::make(text)) {}

// The explicit string_view picks the other constructor; passing the bare pointer on would select
// this one again. The text must be non-null and end in a NUL, since its length is measured here.
value::value(const char* text) : value(std::string_view(text)) {}

void value::not_an_integer() {
    throw scripting_error("object not convertible to int");
}

std::string value::to_string() const {
    return object ? object->to_string() : std::to_string(integer);
}

std::string kind_of(const value& v) {
    if (!v.object)
        return "the integer " + std::to_string(v.integer);
    if (string_object::of(v))
        return "a string";
    if (dynamic_cast<const list_object*>(v.object.get()))
        return "a list";
    // The class without its namespaces: "Monster".
    const object& held = *v.object;
    // typeid on a reference to a polymorphic object gives its dynamic class, so a derived class is
    // named rather than object.
    const std::string name = type_display_name(typeid(held));
    const std::size_t last = name.rfind("::");
    // For "tarvine::corvel::Monster" the last "::" is at 15, so the name is taken from 17:
    // "Monster".
    return "an object of class " + (last == std::string::npos ? name : name.substr(last + 2));
}

void value::set_attribute(const qstring& name, const value& v) const {
    if (!object)
        throw scripting_error("Cannot set attribute of number");
    object->set_attribute(name, value(v));
}

void value::called_on_integer(const qstring& name, std::int32_t line) const {
    throw scripting_error::caused_by(name.str() + "() called on " + kind_of(*this), line);
}

value value::call_method(const qstring& name, std::span<const value> args) const {
    // Checked outside the try, so this error leaves as it is, without the object and method prefix
    // that raise_from_method adds.
    if (!object)
        called_on_integer(name, 0);
    try {
        return object->call_method(name, args);
    } catch (const std::runtime_error& e) {
        raise_from_method(name, e);
    }
}

void value::raise_from_method(const qstring& name, const std::runtime_error& e) const {
    scripting_error wrapped(format_string("%s.%s: %s", to_string(), name.str(), e.what()));
    wrapped.keep_cause_of(e);
    throw wrapped;
}

namespace {

[[noreturn, gnu::cold]] void misapplied(const char* symbol, const value& a, const value& b) {
    throw scripting_error::caused_by(std::string("'") + symbol + "' applied to " + kind_of(a) +
                                     " and " + kind_of(b));
}

void require_integers(const char* symbol, const value& a, const value& b) {
    if (a.object || b.object) [[unlikely]]
        misapplied(symbol, a, b);
}

}  // namespace

// The left operand decides: an object's add receives any right side, while an integer accepts only
// another integer. A refusal comes before the assignment, so the left value is unchanged.
value& value::operator+=(const value& rhs) {
    if (object)
        return *this = object->add(rhs);
    if (rhs.object)
        misapplied("+", *this, rhs);
    integer = integer_ops::add(integer, rhs.integer);
    return *this;
}

value& value::operator-=(const value& rhs) {
    require_integers("-", *this, rhs);
    integer = integer_ops::subtract(integer, rhs.integer);
    return *this;
}

value& value::operator*=(const value& rhs) {
    require_integers("*", *this, rhs);
    integer = integer_ops::multiply(integer, rhs.integer);
    return *this;
}

value& value::operator/=(const value& rhs) {
    require_integers("/", *this, rhs);
    // Floored, so -7 / 2 gives -4, and the matching remainder in %= is 1.
    integer = integer_ops::floored_divide(integer, rhs.integer).quotient;
    return *this;
}

value& value::operator%=(const value& rhs) {
    require_integers("%", *this, rhs);
    integer = integer_ops::floored_divide(integer, rhs.integer).remainder;
    return *this;
}

bool value::operator<(const value& rhs) const noexcept {
    return !object && !rhs.object && integer < rhs.integer;
}

// The same object equals itself without a call to equals, and two integers are settled by the
// first test, both references being null.
bool value::operator==(const value& rhs) const {
    if (object == rhs.object && integer == rhs.integer)
        return true;
    // An integer on the left never equals an object, and the right side's equals is not asked.
    if (!object)
        return false;
    return object->equals(rhs);
}

std::ostream& operator<<(std::ostream& out, const value& v) {
    return out << v.to_string();
}

value op_not(const value& a) {
    return value(!a.object && a.integer == 0 ? 1 : 0);
}

value op_negate(const value& a) {
    if (a.object)
        throw scripting_error::caused_by("'-' applied to " + kind_of(a));
    return value(integer_ops::negate(a.integer));
}

// Boost builds a * b from a copy of the left operand and *=, so neither argument changes; /, % and
// - work alike.
value op_multiply(const value& a, const value& b) {
    return a * b;
}
value op_divide(const value& a, const value& b) {
    return a / b;
}
value op_modulo(const value& a, const value& b) {
    return a % b;
}
value op_add(const value& a, const value& b) {
    // As +=, without the copy of the left operand that a + b makes first.
    if (a.object)
        return a.object->add(b);
    return a + b;
}
value op_subtract(const value& a, const value& b) {
    return a - b;
}
value op_less(const value& a, const value& b) {
    return value(a < b ? 1 : 0);
}
value op_greater(const value& a, const value& b) {
    return value(a > b ? 1 : 0);
}
// For an integer and an object < is false both ways, so <= gives 1 only if == holds; with the
// integer on the left it is 0.
value op_less_equal(const value& a, const value& b) {
    return value(a <= b ? 1 : 0);
}
value op_greater_equal(const value& a, const value& b) {
    return value(a >= b ? 1 : 0);
}
value op_equal(const value& a, const value& b) {
    return value(a == b ? 1 : 0);
}
value op_not_equal(const value& a, const value& b) {
    return value(a != b ? 1 : 0);
}

value op_index(const value& a, const value& b) {
    if (!a.object)
        throw scripting_error::caused_by("'[]' applied to " + kind_of(a));
    // The index is passed on unchecked; which kinds and ranges are accepted is up to the object's
    // get_item.
    return a.object->get_item(b);
}

}  // namespace tarvine::corvel
