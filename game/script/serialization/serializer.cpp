#include "game/script/serialization/serializer.hpp"

#include <algorithm>
#include <stdexcept>

#include "game/script/serialization/class_registry.hpp"
#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/object_stream.hpp"
#include "game/script/value.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/libs/buffer_memory.hpp"

namespace tarvine::corvel {

namespace {
// The text of what failed, for the log line. Making it must not replace the error in flight.
template <class T>
std::string text_of(const T& thing) noexcept {
    try {
        return thing.to_string();
    } catch (...) {
        return "<no text>";
    }
}
}  // namespace

serializer::serializer(std::string& output, std::string_view stream_id) : output_(output) {
    output_.assign(object_stream::build_name);
    for (int shift = 24; shift >= 0; shift -= 8)
        output_.push_back(static_cast<char>((object_stream::version >> shift) & 0xFF));
    write_string(stream_id);
}

serializer::serializer(std::string_view stream_id) : serializer(owned_, stream_id) {}

serializer::~serializer() {
    const object* const* written = numbers_.objects();
    for (std::size_t i = 0; i < numbers_.size(); ++i)
        intrusive_ptr_release(const_cast<object*>(written[i]));
}

void serializer::make_room(std::size_t bytes) {
    // The string's own growth takes fresh memory a small page at a time; a saved game of
    // millions of objects grows to hundreds of megabytes.
    if (output_.capacity() - output_.size() < bytes)
        reserve_exact(output_, std::max(2 * output_.capacity(), output_.size() + bytes));
}

serializer& serializer::write_byte(std::uint8_t b) {
    make_room(1);
    output_.push_back(static_cast<char>(b));
    return *this;
}

serializer& serializer::write_bytes(const void* data, std::int32_t count) {
    if (count > 0) {
        make_room(static_cast<std::size_t>(count));
        output_.append(static_cast<const char*>(data), static_cast<std::size_t>(count));
    }
    return *this;
}

serializer& serializer::write_bool(bool b) {
    return write_byte(b ? 1 : 0);
}
serializer& serializer::write_char(char c) {
    return write_byte(static_cast<std::uint8_t>(c));
}
serializer& serializer::write_char(unsigned char c) {
    return write_byte(c);
}

serializer& serializer::put_signed(std::int64_t v) {
    make_room(object_stream::max_varint_bytes);
    object_stream::append_signed(output_, v);
    return *this;
}

serializer& serializer::put_unsigned(std::uint64_t v) {
    make_room(object_stream::max_varint_bytes);
    object_stream::append_unsigned(output_, v);
    return *this;
}

serializer& serializer::write_short(std::int16_t v) {
    return put_signed(v);
}
serializer& serializer::write_short(std::uint16_t v) {
    return put_unsigned(v);
}
serializer& serializer::write_int(std::int32_t v) {
    return put_signed(v);
}
serializer& serializer::write_uint(std::uint32_t v) {
    return put_unsigned(v);
}
serializer& serializer::write_int64(std::int64_t v) {
    return put_signed(v);
}
serializer& serializer::write_uint64(std::uint64_t v) {
    return put_unsigned(v);
}

serializer& serializer::write_string(std::string_view s) {
    put_unsigned(s.size());
    make_room(s.size());
    output_.append(s);
    return *this;
}

serializer& serializer::write_object(const object* o) {
    if (!o)
        return write_byte(0);
    const auto [number, is_new] = numbers_.number(o);
    if (!is_new)
        return put_unsigned(number);
    // Numbered before its items are written, so a reference to itself among them is a
    // back-reference. The table's count keeps the object alive until the stream is done.
    intrusive_ptr_add_ref(const_cast<object*>(o));
    put_unsigned(number);
    // The reader takes objects nested no deeper, and the stack holds no deeper a chain of
    // lists that a script made.
    if (depth_ >= deserializer::max_nesting) {
        log_message(4, "Objects nested more than %s deep cannot be serialized",
                    deserializer::max_nesting);
        throw nesting_error("objects nested more than " +
                            std::to_string(deserializer::max_nesting) + " deep");
    }
    ++depth_;
    try {
        o->serialize(*this);
    } catch (const nesting_error&) {
        // Every object around the innermost fails the same way: said once, where it was met.
        --depth_;
        throw;
    } catch (...) {
        --depth_;
        log_message(4, "Error occurred while serializing object %s", text_of(*o));
        throw;
    }
    --depth_;
    return *this;
}

serializer& serializer::write_value(const value& v) {
    try {
        if (v.object)
            return write_object(v.object);
        write_byte(0);
        write_int(v.integer);
    } catch (const nesting_error&) {
        throw;
    } catch (...) {
        log_message(4, "Error occurred while serializing value %s", text_of(v));
        throw;
    }
    return *this;
}

serializer& serializer::write_class_id(const object& o) {
    const std::type_info& type = typeid(o);
    const std::string*& name = class_names_[&type];
    if (!name) {
        const auto& names = class_name_by_type();
        const auto found = names.find(std::string_view(registered_type_name(type)));
        if (found == names.end()) {
            class_names_.erase(&type);
            throw std::runtime_error("Attempt to serialize non-serializable object, class '" +
                                     type_display_name(type) + "'");
        }
        name = &found->second;
    }
    return write_string(*name);
}

}  // namespace tarvine::corvel
