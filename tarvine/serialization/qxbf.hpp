#pragma once

// qxbf, the engine's compact binary serialization format. A stream is the 12-byte signature
// "qxbf" 00 0D 0A 1A 0A FF 71 3D followed by one array (F3 ... FF) holding the stream id, the
// format version and the content. Every element starts with a lead byte:
//
//   00-7F  the integer itself          80       0
//   81-88  n big-endian bytes follow   8F       a count n, then n bytes (never written)
//   90     -1                          91-98    n bytes of m: the value is -1 - m
//   9F     a count n, then n bytes of m (never written)
//   A0-AF  new symbol, B0-BF new field name, C0-CF new string: low four bits the length
//          (F: an unsigned integer gives it), then the bytes
//   E0, E1, E2  symbol, field name, string written before: their number in the string table
//   E3     object reference, a signed integer follows
//   E4, E5 finite non-zero float, positive or negative: exponent (signed), then the 64-bit
//          fraction with its bytes reversed (unsigned), so short fractions stay short
//   E8     float as 8 IEEE bytes (never written)
//   F0 null, F1 false, F2 true, F3 array, F6 inline object (class id symbol follows),
//   F7 +inf, F8 -inf, F9 +0, FA -0, FB not-a-number, FF end
//
// Symbols, field names and strings share one string table: a text is written in full the first
// time it appears, as whichever kind, and by number afterwards.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tarvine/serialization/coder.hpp"

namespace tarvine::serialization_detail {

class qxbf_encoder final : public encoder {
public:
    explicit qxbf_encoder(const qstring& stream_id, std::int32_t version = current_format_version);

    void write_field_name(const qstring& name) override;
    void write_symbol(const qstring& text) override;
    void write_bool(bool value) override;
    void write_float(double value) override;
    void write_int(std::int64_t value) override;
    void write_uint(std::uint64_t value) override;
    void write_null() override;
    void write_string(const qstring& text) override;
    void write_object_reference(std::int32_t number) override;
    // The number is not stored: each inline object takes the next one.
    void begin_inline_object(std::int32_t number, const qstring& class_id) override;
    void end_inline_object() override;
    void begin_array() override;
    void end_array() override;
    void end_stream() override;
    std::string result() const override;
    void write_byte(std::uint8_t value) override;
    void write_bytes(const std::uint8_t* bytes, std::int32_t count) override;

private:
    // kind: 0 symbol, 1 field name, 2 string.
    void write_text(const qstring& text, std::uint8_t kind);
    // The lead byte plus the magnitude's significant bytes, most significant first.
    void write_magnitude(std::uint8_t lead, std::uint64_t magnitude);

    std::string out_;
    std::vector<qstring> strings_;
    std::unordered_map<qstring, std::uint64_t> string_index_;
};

class qxbf_decoder final : public decoder {
public:
    // An empty expected id accepts any id. The stream name appears in every error.
    qxbf_decoder(const std::string& data, const qstring& expected_id,
                 const std::string& stream_name);

    void expect_field_name(const qstring& name) override;
    qstring read_field_name() override;
    qstring peek_field_name() override;
    qstring read_symbol() override;
    bool read_bool() override;
    std::int64_t read_int() override;
    std::uint64_t read_uint() override;
    // Also takes an integer element, as older writers stored integral floats as integers.
    double read_float() override;
    void end_stream() override;
    [[noreturn]] void fail(const std::string& description) const override;
    void read_null() override;
    qstring read_string() override;
    std::int32_t read_object_reference() override;
    // The expected number is not checked: the format does not store it.
    qstring begin_inline_object(std::int32_t expected_number) override;
    void end_inline_object() override;
    void begin_array() override;
    void end_array() override;
    std::int32_t format_version() const override { return version_; }
    bool at_null() const override;
    bool at_string() const override;
    bool at_object_reference() const override;
    bool at_inline_object() const override;
    bool at_array() const override;
    bool at_field_name() const override;
    bool at_symbol() const override;
    bool at_integer() const override;
    bool at_bool() const override;
    bool at_float() const override;
    bool at_end() const override;

private:
    struct integer {
        bool negative;
        std::uint64_t magnitude;
    };

    std::uint8_t next_byte();
    // The lead byte at the read position; false at the end of the data.
    bool peek(std::uint8_t& lead) const;
    integer read_integer(bool is_unsigned, bool long_count_allowed = true);
    // A signed integer that must fit 32 bits: object numbers, exponents, the version.
    std::int32_t read_int32();
    qstring read_text(std::uint8_t kind);
    void expect_end();

    std::string data_;
    std::size_t pos_ = 0;
    std::vector<qstring> strings_;
    std::int32_t version_ = 0;
    std::string name_;
};

}  // namespace tarvine::serialization_detail
