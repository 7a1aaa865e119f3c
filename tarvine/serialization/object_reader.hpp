#pragma once

// Rebuilds a graph of serializable objects from a stream in either format (text when the data
// starts with "[", qxbf otherwise). Inline objects are created through the class registry and
// numbered in stream order; back-references by number, and static objects by name, resolve to
// the objects already there. finish() ends the stream, calls every object's after_deserialize
// and then the deferred actions.
//
// Every failure of the data is a parse_error raised through the decoder, carrying the stream
// position; errors of the loading constructors pass through unchanged. After any failure the
// reader is unusable. The reader keeps every object it read alive until it is destroyed.

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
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
class decoder;
}

class object_reader {
public:
    // Reads and checks the header. An empty expected id accepts any id; the stream name
    // appears in every error.
    object_reader(const std::string& data, const qstring& expected_id,
                  const std::string& stream_name);
    ~object_reader();
    object_reader(const object_reader&) = delete;
    object_reader& operator=(const object_reader&) = delete;

    serialization_detail::decoder& decoder() const { return *decoder_; }
    std::int32_t format_version() const;
    static_object_table& static_objects() { return static_objects_; }

    // Null, a static object, an object read before, or a new object read inline.
    managed_ptr read_object_reference();
    // Called by serializable's loading constructor: puts the object in the table entry that the
    // inline-object read under way reserved for it. Outside such a read it does nothing.
    void set_current_object(serializable* object);
    // Runs the action in finish(), after every after_deserialize, in the order added.
    void defer(std::function<void()> action);
    void finish();

    void read_istring(istring& text);
    // Empties the list, then reads the arguments.
    void read_istring_arguments(dyn_cow_array<istring>& arguments);

    void expect_field_name(const qstring& name);

    // Typed reads; each fails unless the element fits the type.
    object_reader& read(bool& value);
    object_reader& read(double& value);
    object_reader& read(float& value);
    object_reader& read(qstring& value);
    object_reader& read(std::string& value);
    object_reader& read(managed_ptr& value);
    object_reader& read(istring& value);
    // The rows of a 3-by-4 matrix of 16-bit entries, twelve integers with no array around.
    object_reader& read(std::array<std::int16_t, 12>& value);
    template <std::integral T>
    requires(!std::same_as<T, bool>) object_reader& read(T& value) {
        if constexpr (std::is_signed_v<T>)
            value = static_cast<T>(
                read_signed(std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
        else
            value = static_cast<T>(read_unsigned(std::numeric_limits<T>::max()));
        return *this;
    }
    // A labelled value: the field name, then the value.
    template <class T>
    object_reader& read(const qstring& name, T& value) {
        expect_field_name(name);
        return read(value);
    }
    // A small enumeration stored in one byte, 0 to bound.
    object_reader& read_enum(std::uint8_t& value, std::uint8_t bound);
    template <class E>
    requires(std::is_enum_v<E> && sizeof(E) == 1) object_reader& read_enum(E& value, E bound) {
        std::uint8_t raw = 0;
        read_enum(raw, static_cast<std::uint8_t>(bound));
        value = static_cast<E>(raw);
        return *this;
    }

private:
    // Counts its objects' nesting with the reader's own.
    friend void read_new_serializable(managed_ptr& out, object_reader& in);

    std::int64_t read_signed(std::int64_t min, std::int64_t max);
    std::uint64_t read_unsigned(std::uint64_t max);
    managed_ptr read_inline_object();
    void too_deep() const;

    static_object_table static_objects_;
    boost::intrusive_ptr<serialization_detail::decoder> decoder_;
    std::vector<managed_ptr> objects_;
    std::vector<std::function<void()>> deferred_;
    // The entry reserved for the object whose loading constructor runs now; -1 for none.
    std::int64_t reserved_ = -1;
    // Inline objects, objects read by class id and argument lists open now.
    int depth_ = 0;
};

}  // namespace tarvine
