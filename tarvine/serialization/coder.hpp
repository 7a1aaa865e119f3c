#pragma once

// The element model between object graphs and stream formats. A stream is a sequence of typed
// elements (field names, symbols, strings, bools, integers, floats, nulls, object references,
// inline objects, arrays and their ends); an encoder turns element calls into the bytes of one
// format and a decoder reads them back, so the object reader, the writer and the converter work
// with either format.
//
// Every stream opens its top-level array with the stream id (a symbol) and the format version
// (an integer), and closes it with end_stream. Inline objects are numbered 0, 1, 2 ... in the
// order they are opened; an object reference carries such a number.
//
// The coders are held through intrusive pointers; the count is atomic so that a coder may be
// handed between threads, but each coder is used by one thread at a time.

#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>
#include <boost/smart_ptr/intrusive_ref_counter.hpp>

#include "tarvine/core/qstring.hpp"

namespace tarvine::serialization_detail {

// The version both encoders write unless told to keep another.
constexpr std::int32_t current_format_version = 142;

// Format numbers: this one picks the binary qxbf format, any other value the text format.
constexpr int qxbf_format = 1;

// Reads one stream. Readers consume exactly one element each (the text decoder also takes the
// separator after a value); a reader called on an element of another kind fails. Probes look
// at the next element without consuming it and answer false at the end of the data, except
// at_end, which answers true there.
class decoder : public boost::intrusive_ref_counter<decoder, boost::thread_safe_counter> {
public:
    virtual ~decoder();

    // Fails unless the field name read is the same interned text.
    virtual void expect_field_name(const qstring& name) = 0;
    virtual qstring read_field_name() = 0;
    // The next field name, consuming nothing; ask at_field_name first.
    virtual qstring peek_field_name() = 0;
    virtual qstring read_symbol() = 0;
    virtual bool read_bool() = 0;
    virtual std::int64_t read_int() = 0;
    virtual std::uint64_t read_uint() = 0;
    virtual double read_float() = 0;
    virtual void end_stream();
    // Raises parse_error with the description and the position in the stream.
    [[noreturn]] virtual void fail(const std::string& description) const = 0;
    virtual void read_null() = 0;
    virtual qstring read_string() = 0;
    virtual std::int32_t read_object_reference() = 0;
    // Opens an inline object and returns its class id.
    virtual qstring begin_inline_object(std::int32_t expected_number) = 0;
    virtual void end_inline_object() = 0;
    virtual void begin_array() = 0;
    virtual void end_array() = 0;
    virtual std::int32_t format_version() const = 0;
    virtual bool at_null() const = 0;
    virtual bool at_string() const = 0;
    virtual bool at_object_reference() const = 0;
    virtual bool at_inline_object() const = 0;
    virtual bool at_array() const = 0;
    virtual bool at_field_name() const = 0;
    virtual bool at_symbol() const = 0;
    virtual bool at_integer() const = 0;
    virtual bool at_bool() const = 0;
    virtual bool at_float() const = 0;
    virtual bool at_end() const = 0;

    // The stream id read from the header.
    const qstring& stream_id() const { return stream_id_; }

protected:
    qstring stream_id_;
};

// Writes one stream; construction writes the opening, the id and the version. A field name
// must be one word of letters, digits and underscores, which both formats read back as one
// token: any other name raises serialization_error. Nothing else fails but memory.
class encoder : public boost::intrusive_ref_counter<encoder, boost::thread_safe_counter> {
public:
    virtual ~encoder();

    virtual void write_field_name(const qstring& name) = 0;
    virtual void write_symbol(const qstring& text) = 0;
    virtual void write_bool(bool value) = 0;
    virtual void write_float(double value) = 0;
    virtual void write_int(std::int64_t value) = 0;
    virtual void write_uint(std::uint64_t value) = 0;
    virtual void write_null() = 0;
    virtual void write_string(const qstring& text) = 0;
    virtual void write_object_reference(std::int32_t number) = 0;
    virtual void begin_inline_object(std::int32_t number, const qstring& class_id) = 0;
    virtual void end_inline_object() = 0;
    virtual void begin_array() = 0;
    virtual void end_array() = 0;
    virtual void end_stream();
    // The stream written so far.
    virtual std::string result() const = 0;
    virtual void write_byte(std::uint8_t value);
    // One integer element per byte, nothing around them; a count of 0 or less writes nothing.
    virtual void write_bytes(const std::uint8_t* bytes, std::int32_t count);

protected:
    // Raises serialization_error unless the name is one word of [A-Za-z0-9_].
    static void check_field_name(const qstring& name);
};

// The decoder for the data: a text decoder when it starts with "[", a qxbf decoder otherwise
// (empty data too). An empty expected id accepts any id. Reads and checks the header.
boost::intrusive_ptr<decoder> open_decoder(const std::string& data, const qstring& expected_id,
                                           const std::string& stream_name);

// A qxbf encoder for format 1, a text encoder for any other number.
boost::intrusive_ptr<encoder> make_encoder(int format, const qstring& stream_id,
                                           std::int32_t version = current_format_version);

}  // namespace tarvine::serialization_detail
