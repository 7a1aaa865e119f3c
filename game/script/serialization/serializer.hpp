#pragma once

// Writes one object stream (see object_stream.hpp). Each object is written once, under its
// registered class name, and by number afterwards.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>

#include "game/script/object.hpp"
#include "game/script/serialization/object_numbers.hpp"

namespace tarvine::corvel {

class value;

class serializer {
public:
    // Objects nested deeper than the reader takes them: a stream that could not be read back.
    class nesting_error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Replaces the content of `output` with the header; the items are then appended to it.
    serializer(std::string& output, std::string_view stream_id);
    // Writes into a string of its own, for callers that hand the finished bytes on (a saved
    // game goes to the file system in one piece).
    explicit serializer(std::string_view stream_id);

    ~serializer();

    serializer(const serializer&) = delete;
    serializer& operator=(const serializer&) = delete;

    // The stream so far; complete whenever the caller stops writing.
    const std::string& bytes() const noexcept { return output_; }

    serializer& write_byte(std::uint8_t b);
    serializer& write_bytes(const void* data, std::int32_t count);
    serializer& write_bool(bool b);
    serializer& write_char(char c);
    serializer& write_char(unsigned char c);
    serializer& write_short(std::int16_t v);
    serializer& write_short(std::uint16_t v);
    serializer& write_int(std::int32_t v);
    serializer& write_uint(std::uint32_t v);
    serializer& write_int64(std::int64_t v);
    serializer& write_uint64(std::uint64_t v);
    serializer& write_string(std::string_view s);
    serializer& write_object(const object* o);
    serializer& write_object(const object_ref& o) { return write_object(o.get()); }
    template <class T>
    serializer& write_object(const boost::intrusive_ptr<T>& o) {
        return write_object(static_cast<const object*>(o.get()));
    }
    serializer& write_value(const value& v);
    // The class name registered for the object's run-time type; an unregistered type raises
    // std::runtime_error naming it.
    serializer& write_class_id(const object& o);

private:
    serializer& put_signed(std::int64_t v);
    serializer& put_unsigned(std::uint64_t v);
    // Makes room for `bytes` more bytes of output.
    void make_room(std::size_t bytes);

    std::string owned_;
    std::string& output_;
    // The number of every object written, by identity. The table holds a count of each object,
    // so no address is reused for another object while the stream is written.
    object_numbers numbers_;
    // The registered class name of each type written so far: the registry's map is keyed by
    // type name, and searching it builds a string of the name.
    std::unordered_map<const std::type_info*, const std::string*> class_names_;
    // New objects being written inside one another.
    int depth_ = 0;
};

}  // namespace tarvine::corvel
