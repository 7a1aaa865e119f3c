#pragma once

// Writes a graph of serializable objects into a stream that object_reader rebuilds: each object
// in full, with its class id, the first time it is reached and as a back-reference by number
// afterwards; static objects by name. The destination is touched only by finish(), which appends
// the whole stream, so a failed write leaves it as it was.

#include <array>
#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "tarvine/core/managed_object.hpp"
#include "tarvine/core/qstring.hpp"
#include "tarvine/serialization/static_object_table.hpp"

namespace tarvine {

class istring;
template <class T>
class dyn_cow_array;
class serializable;

namespace serialization_detail {
class encoder;
}

class object_writer {
public:
    // Writes the header at once: qxbf when `binary` is set, text otherwise.
    object_writer(std::string& destination, const std::string& stream_id, bool binary);
    // Format 1 is qxbf, any other number text.
    object_writer(std::string& destination, const std::string& stream_id, int format);
    ~object_writer();
    object_writer(const object_writer&) = delete;
    object_writer& operator=(const object_writer&) = delete;

    serialization_detail::encoder& encoder() const { return *encoder_; }
    static_object_table& static_objects() { return static_objects_; }

    // Null, a back-reference, a static object's name, or the object in full. A class that is not
    // registered, or a graph nested too deeply, raises serialization_error; a failure inside
    // an object's serialize is logged with the object and passed on.
    object_writer& write_object(const managed_ptr& object);
    object_writer& write_name(const qstring& name);
    object_writer& write_istring(const istring& text);
    // Ends the stream and appends it to the destination.
    void finish();

    // Typed writes, each read back by the reader's read of the same type.
    object_writer& write(bool value);
    object_writer& write(double value);
    object_writer& write(float value);
    object_writer& write(const qstring& value);
    object_writer& write(const std::string& value);
    object_writer& write(const char* value);
    object_writer& write(const managed_ptr& object) { return write_object(object); }
    object_writer& write(const serializable* object);
    object_writer& write(const istring& value) { return write_istring(value); }
    object_writer& write(const std::array<std::int16_t, 12>& value);
    template <std::integral T>
    requires(!std::same_as<T, bool>) object_writer& write(T value) {
        if constexpr (std::is_same_v<T, std::uint8_t>)
            return write_byte(value);
        else if constexpr (std::is_signed_v<T>)
            return write_signed(value);
        else
            return write_unsigned(value);
    }
    // A labelled value: the field name, then the value.
    template <class T>
    object_writer& write(const qstring& name, const T& value) {
        write_name(name);
        return write(value);
    }
    // Integer elements, one per byte.
    object_writer& write_bytes(const void* bytes, std::int32_t count);
    // A small enumeration stored in one byte.
    object_writer& write_enum(std::uint8_t value);
    template <class E>
    requires(std::is_enum_v<E> && sizeof(E) == 1) object_writer& write_enum(E value) {
        return write_enum(static_cast<std::uint8_t>(value));
    }

private:
    object_writer& write_signed(std::int64_t value);
    object_writer& write_unsigned(std::uint64_t value);
    object_writer& write_byte(std::uint8_t value);
    [[noreturn]] static void too_deep();

    std::string& destination_;
    static_object_table static_objects_;
    boost::intrusive_ptr<serialization_detail::encoder> encoder_;
    // Every object written in full, by number, and the numbers by object.
    std::vector<managed_ptr> objects_;
    std::unordered_map<const managed_object*, std::int32_t> numbers_;
    // Inline objects and argument lists of translatable texts open now.
    int depth_ = 0;
};

}  // namespace tarvine
