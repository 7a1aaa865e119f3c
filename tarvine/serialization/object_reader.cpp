/*
 * Turns the decoder's elements into values and objects by recursion: an object reference may open
 * an inline object, whose loading constructor calls back into the same reader for its members,
 * further objects included. These nested calls share objects_, reserved_ and depth_, which carry
 * the numbering, the entry still waiting for its object and the nesting bound. Integer reads take
 * a 64-bit value from the decoder and narrow it after a range check. finish() comes last, once the
 * caller has read its root values.
 */
#include "tarvine/serialization/object_reader.hpp"

#include <cmath>

#include "tarvine/i18n/istring.hpp"
#include "tarvine/serialization/coder.hpp"
#include "tarvine/serialization/istring_layout.hpp"
#include "tarvine/serialization/nesting.hpp"
#include "tarvine/serialization/serializable_class.hpp"

namespace tarvine {

using serialization_detail::istring_arguments_field;
using serialization_detail::istring_domain_field;
using serialization_detail::istring_key_field;
using serialization_detail::istring_translate_flag_field;
using serialization_detail::labelled_istring_version;

object_reader::object_reader(const std::string& data, const qstring& expected_id,
                             const std::string& stream_name)
    : decoder_(serialization_detail::open_decoder(data, expected_id, stream_name)) {}

// Defined here because the header only forward-declares the decoder, and releasing the pointer
// needs the full type.
object_reader::~object_reader() = default;

std::int32_t object_reader::format_version() const {
    return decoder_->format_version();
}

// The kind of the next element picks the case. Whatever is not null, a string or a reference
// number goes to read_inline_object.
managed_ptr object_reader::read_object_reference() {
    serialization_detail::decoder& in = *decoder_;
    if (in.at_null()) {
        in.read_null();
        return managed_ptr();
    }
    if (in.at_string())
        return static_objects_.find(in.read_string().str());
    if (in.at_object_reference()) {
        const std::int32_t number = in.read_object_reference();
        // Numbers run from 0 to size - 1: with three entries, 2 is accepted while 3 and -1 fail.
        if (number < 0 || static_cast<std::size_t>(number) >= objects_.size())
            in.fail("Invalid object reference.");
        return objects_[static_cast<std::size_t>(number)];
    }
    return read_inline_object();
}

managed_ptr object_reader::read_inline_object() {
    const serialization_detail::nesting_level level(depth_, [this] { too_deep(); });
    // The entry is added before the constructor runs, so objects read inside it get later numbers:
    // with three entries present, this object becomes 3 and its first inline child 4. The writer
    // counts in the same order, and back-references depend on that.
    const std::size_t number = objects_.size();
    objects_.emplace_back();
    const qstring class_id = decoder_->begin_inline_object(static_cast<std::int32_t>(number));
    // The previous reservation is put back on both ways out, so a nested read never leaves its own
    // entry number behind for the constructor that surrounds it.
    const std::int64_t outer = reserved_;
    reserved_ = static_cast<std::int64_t>(number);
    managed_ptr object;
    try {
        create_serializable(object, *this, class_id);
    } catch (...) {
        reserved_ = outer;
        throw;
    }
    reserved_ = outer;
    decoder_->end_inline_object();
    return object;
}

void object_reader::too_deep() const {
    decoder_->fail("Nesting too deep.");
}

// Registering during construction makes the object reachable by number while its members are still
// being read, so a child can refer back to its parent.
void object_reader::set_current_object(serializable* object) {
    // Outside an inline-object read (a constructor run through read_new_serializable) the last
    // entry belongs to another object, or there is none.
    if (reserved_ < 0)
        return;
    objects_[static_cast<std::size_t>(reserved_)] = object;
    // Cleared so that the entry is filled once; another serializable constructed during the same
    // read cannot replace the object.
    reserved_ = -1;
}

void object_reader::defer(std::function<void()> action) {
    deferred_.push_back(std::move(action));
}

void object_reader::finish() {
    decoder_->end_stream();
    // By index: after_deserialize may read on and add entries, which are visited too.
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        // A copy, not a reference: entries added by after_deserialize may reallocate the vector
        // during the call. An entry that no constructor filled is null and is skipped.
        const managed_ptr object = objects_[i];
        if (object)
            static_cast<serializable*>(object.get())->after_deserialize(*this);
    }
    for (std::size_t i = 0; i < deferred_.size(); ++i) {
        // Copied for the same reason, as an action may call defer(). Actions added that way run in
        // this same loop.
        const std::function<void()> action = deferred_[i];
        action();
    }
}

void object_reader::read_istring(istring& text) {
    serialization_detail::decoder& in = *decoder_;
    // The old layout has no labels and no array around the fields, so their order alone identifies
    // them. It stores no domain, and text.domain is left untouched.
    if (in.format_version() < labelled_istring_version) {
        text.text = in.read_symbol();
        text.translatable = in.read_bool();
        // A field of old streams that nothing uses any more.
        if (in.read_uint() > std::numeric_limits<std::uint32_t>::max())
            in.fail("Unsigned integer out of range for type");
        read_istring_arguments(text.arguments);
        return;
    }
    in.begin_array();
    in.expect_field_name(istring_key_field());
    text.text = in.read_symbol();
    in.expect_field_name(istring_translate_flag_field());
    text.translatable = in.read_bool();
    in.expect_field_name(istring_domain_field());
    text.domain = in.read_symbol();
    // The arguments field may be absent. The name is only peeked at, so expect_field_name still
    // finds it.
    if (in.at_field_name() && in.peek_field_name() == istring_arguments_field()) {
        in.expect_field_name(istring_arguments_field());
        read_istring_arguments(text.arguments);
    }
    in.end_array();
}

void object_reader::read_istring_arguments(dyn_cow_array<istring>& arguments) {
    // read_istring and this method call each other for arguments that have arguments, so each list
    // counts as a level, on the same counter as inline objects.
    const serialization_detail::nesting_level level(depth_, [this] { too_deep(); });
    arguments = dyn_cow_array<istring>();
    decoder_->begin_array();
    while (!decoder_->at_end()) {
        // A fresh text for each element, so a field missing from one argument cannot keep the
        // value of the argument before it.
        istring argument{qstring()};
        read_istring(argument);
        arguments.push_back(argument);
    }
    decoder_->end_array();
}

void object_reader::expect_field_name(const qstring& name) {
    decoder_->expect_field_name(name);
}

object_reader& object_reader::read(bool& value) {
    value = decoder_->read_bool();
    return *this;
}

object_reader& object_reader::read(double& value) {
    value = decoder_->read_float();
    return *this;
}

object_reader& object_reader::read(float& value) {
    const double wide = decoder_->read_float();
    // Beyond the float range the conversion is undefined; the nearest float is infinite.
    if (std::isfinite(wide) && std::fabs(wide) > std::numeric_limits<float>::max())
        value = std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(wide));
    else
        value = static_cast<float>(wide);
    return *this;
}

object_reader& object_reader::read(qstring& value) {
    value = decoder_->read_symbol();
    return *this;
}

object_reader& object_reader::read(std::string& value) {
    value = decoder_->read_symbol().str();
    return *this;
}

object_reader& object_reader::read(managed_ptr& value) {
    value = read_object_reference();
    return *this;
}

object_reader& object_reader::read(istring& value) {
    read_istring(value);
    return *this;
}

object_reader& object_reader::read(std::array<std::int16_t, 12>& value) {
    // Each entry goes through the integral read and is checked against -32768 to 32767.
    for (std::int16_t& entry : value)
        read(entry);
    return *this;
}

// The bound is inclusive. With bound 3, a stored 3 is accepted and 4 fails as out of range; a
// number beyond 32 bits fails earlier with the integer type's message.
object_reader& object_reader::read_enum(std::uint8_t& value, std::uint8_t bound) {
    const std::int64_t raw = decoder_->read_int();
    if (raw < std::numeric_limits<std::int32_t>::min() ||
        raw > std::numeric_limits<std::int32_t>::max())
        decoder_->fail("Signed integer out of range for type");
    if (raw < 0 || raw > bound)
        decoder_->fail("Value out of range.");
    value = static_cast<std::uint8_t>(raw);
    return *this;
}

// The limits come from the caller's type, so its narrowing cast cannot change the value: for a
// 16-bit target, 32767 passes and 32768 fails.
std::int64_t object_reader::read_signed(std::int64_t min, std::int64_t max) {
    const std::int64_t value = decoder_->read_int();
    if (value < min || value > max)
        decoder_->fail("Signed integer out of range for type");
    return value;
}

// Only an upper limit is needed here. An 8-bit target accepts 255 and rejects 256.
std::uint64_t object_reader::read_unsigned(std::uint64_t max) {
    const std::uint64_t value = decoder_->read_uint();
    if (value > max)
        decoder_->fail("Unsigned integer out of range for type");
    return value;
}

}  // namespace tarvine
