#include "game/script/string_object.hpp"

#include <typeinfo>

#include "game/script/scripting_error.hpp"
#include "game/script/serialization/class_registry.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/serializer.hpp"

namespace tarvine::corvel {

namespace {
class_registration string_object_registration;
[[maybe_unused]] const class_registration* const string_object_registered =
    register_class<string_object>(string_object_registration, "string_object");
}  // namespace

string_object::string_object(deserializer& in) : object(in) {
    in.read_string(text_);
}

void string_object::serialize(serializer& out) const {
    object::serialize(out);
    out.write_string(text_);
}

value string_object::add(const value& other) {
    const object* o = other.object.get();
    // The exact class first: a cast through the class tree costs more than the joining.
    const auto* rhs = o && typeid(*o) == typeid(string_object)
                          ? static_cast<const string_object*>(o)
                          : dynamic_cast<const string_object*>(o);
    if (!rhs)
        throw scripting_error("Addition between string and other not defined");
    std::string joined;
    joined.reserve(text_.size() + rhs->text_.size());
    joined += text_;
    joined += rhs->text_;
    return value(new string_object(std::move(joined)));
}

bool string_object::equals(const value& other) const {
    return text_ == other.to_string();
}

}  // namespace tarvine::corvel
