/*
 * Encodes values and object graphs by recursion: write_object emits an object's class id and calls
 * its serialize, which writes the members back through this writer, nested objects included.
 * objects_ and numbers_ change together and must yield the numbers that object_reader will assign,
 * while depth_ bounds the nesting of objects and translatable texts alike. The output stays in the
 * encoder until finish(), which is therefore the last call.
 */
#include "tarvine/serialization/object_writer.hpp"

#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"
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

object_writer::object_writer(std::string& destination, const std::string& stream_id, bool binary)
    : object_writer(
          destination, stream_id,
          binary ? serialization_detail::qxbf_format : serialization_detail::qxbf_format + 1) {}

// The destination is held by reference and must outlive the writer's use of it in finish().
object_writer::object_writer(std::string& destination, const std::string& stream_id, int format)
    : destination_(destination),
      encoder_(serialization_detail::make_encoder(format, qstring(stream_id))) {}

object_writer::~object_writer() = default;

// Static, so its address can be handed to nesting_level, which relies on it to throw.
void object_writer::too_deep() {
    BOOST_THROW_EXCEPTION(serialization_error("Nesting too deep."));
}

object_writer& object_writer::write_object(const managed_ptr& object) {
    if (!object) {
        encoder_->write_null();
        return *this;
    }
    // Looked up before anything is emitted, so shared objects are written once and cycles end: a
    // child pointing back to object 0, still being serialized, gets a reference to 0.
    if (const auto known = numbers_.find(object.get()); known != numbers_.end()) {
        encoder_->write_object_reference(known->second);
        return *this;
    }
    if (const std::string* name = static_objects_.name_of(object.get())) {
        encoder_->write_string(qstring(*name));
        return *this;
    }

    // Opened before the object is numbered, so a graph that is too deep leaves both tables as they
    // were.
    const serialization_detail::nesting_level level(depth_, &too_deep);
    const auto number = static_cast<std::int32_t>(objects_.size());
    // Holding the object keeps its address from being reused while numbers_ uses that address as
    // its key.
    objects_.push_back(object);
    numbers_.emplace(object.get(), number);
    qstring class_id;
    try {
        class_id = get_class_id(*object);
    } catch (...) {
        // Nothing of the object is written, so it takes no number: later objects keep the
        // numbers the reader gives them, and a later reference to it fails the same way.
        numbers_.erase(object.get());
        objects_.pop_back();
        throw;
    }
    encoder_->begin_inline_object(number, class_id);
    try {
        static_cast<const serializable&>(*object).serialize(*this);
    } catch (...) {
        log_message(4, "Error occurred while serializing object %s", object->describe());
        // The class id is already out, so the object keeps its number, and closing it keeps the
        // encoder's nesting balanced as the exception passes through the objects around it.
        encoder_->end_inline_object();
        throw;
    }
    encoder_->end_inline_object();
    return *this;
}

object_writer& object_writer::write_name(const qstring& name) {
    encoder_->write_field_name(name);
    return *this;
}

object_writer& object_writer::write_istring(const istring& text) {
    // Checked before anything of the text is written; the argument list is the level.
    if (depth_ >= serialization_detail::max_nesting)
        too_deep();
    // The labelled layout is the only one written, and the arguments field is present even when
    // the list is empty.
    encoder_->begin_array();
    write_name(istring_key_field());
    encoder_->write_symbol(text.text);
    write_name(istring_translate_flag_field());
    encoder_->write_bool(text.translatable);
    write_name(istring_domain_field());
    encoder_->write_symbol(text.domain);
    write_name(istring_arguments_field());
    {
        // Lives only as long as the list, so each argument's own check sees the raised depth and
        // later siblings do not.
        const serialization_detail::nesting_level level(depth_, &too_deep);
        encoder_->begin_array();
        for (std::size_t i = 0; i < text.arguments.size(); ++i)
            write_istring(text.arguments.at(i));
        encoder_->end_array();
    }
    encoder_->end_array();
    return *this;
}

void object_writer::finish() {
    // The stream must be closed before its result is taken. Appending keeps whatever the
    // destination already held.
    encoder_->end_stream();
    destination_ += encoder_->result();
}

object_writer& object_writer::write(bool value) {
    encoder_->write_bool(value);
    return *this;
}

object_writer& object_writer::write(double value) {
    encoder_->write_float(value);
    return *this;
}

object_writer& object_writer::write(float value) {
    encoder_->write_float(value);
    return *this;
}

object_writer& object_writer::write(const qstring& value) {
    encoder_->write_symbol(value);
    return *this;
}

object_writer& object_writer::write(const std::string& value) {
    encoder_->write_symbol(qstring(value));
    return *this;
}

object_writer& object_writer::write(const char* value) {
    encoder_->write_symbol(qstring(value));
    return *this;
}

object_writer& object_writer::write(const serializable* object) {
    // managed_ptr takes a non-const pointer, hence the cast; write_object still calls serialize
    // through a const reference.
    return write_object(managed_ptr(const_cast<serializable*>(object)));
}

object_writer& object_writer::write(const std::array<std::int16_t, 12>& value) {
    // No count is written, so the reader must ask for exactly the same twelve entries.
    for (const std::int16_t entry : value)
        encoder_->write_int(entry);
    return *this;
}

object_writer& object_writer::write_bytes(const void* bytes, std::int32_t count) {
    encoder_->write_bytes(static_cast<const std::uint8_t*>(bytes), count);
    return *this;
}

object_writer& object_writer::write_enum(std::uint8_t value) {
    // Written as a signed integer because read_enum reads one. The upper bound is checked only on
    // reading.
    encoder_->write_int(value);
    return *this;
}

object_writer& object_writer::write_signed(std::int64_t value) {
    // Every signed width is widened to 64 bits here; read_signed checks the range of the target
    // type on the way back.
    encoder_->write_int(value);
    return *this;
}

object_writer& object_writer::write_unsigned(std::uint64_t value) {
    encoder_->write_uint(value);
    return *this;
}

object_writer& object_writer::write_byte(std::uint8_t value) {
    // The integral write sends std::uint8_t here, while the reader takes it back as an unsigned
    // integer of at most 255.
    encoder_->write_byte(value);
    return *this;
}

}  // namespace tarvine
