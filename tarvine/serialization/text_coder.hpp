#pragma once

// The readable twin of qxbf: one element per line, indented two spaces per open array or
// inline object (the top-level array included). A field name writes ":name " and the element it
// labels continues its line. Values end with ",", openings with "[" or "&N \"class\"(", ends
// stand on lines of their own as "]," or "),". Symbols are quoted with single quotes, strings
// with double quotes, byte by byte ("\X" and two hex digits for bytes outside 32-126).
//
//   [
//     'cfg',
//     142,
//     :x 5,
//     :obj &0 "pt"(
//       :y 1.5,
//     ),
//   ],
//
// The decoder reads through the engine's lexer, so layout and comments ("#" and the slash
// forms) between tokens do not matter. After a value, "]" or ")", one "," is taken if present,
// else one ":", else nothing.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tarvine/lexer/lexer.hpp"
#include "tarvine/lexer/token_scanner.hpp"
#include "tarvine/serialization/coder.hpp"

namespace tarvine::serialization_detail {

class text_encoder final : public encoder {
public:
    explicit text_encoder(const qstring& stream_id, std::int32_t version = current_format_version);

    void write_field_name(const qstring& name) override;
    void write_symbol(const qstring& text) override;
    void write_bool(bool value) override;
    // Integral values get ".0", so that they read back as floats and not as integers.
    void write_float(double value) override;
    void write_int(std::int64_t value) override;
    void write_uint(std::uint64_t value) override;
    void write_null() override;
    void write_string(const qstring& text) override;
    void write_object_reference(std::int32_t number) override;
    void begin_inline_object(std::int32_t number, const qstring& class_id) override;
    void end_inline_object() override;
    void begin_array() override;
    void end_array() override;
    void end_stream() override;
    std::string result() const override;

private:
    // The indentation, unless the element continues a field name's line.
    void begin_element();
    void write_value(const std::string& text);
    void write_quoted(const qstring& text, char quote_char);
    void close(const char* text);

    std::ostringstream out_;
    std::int32_t depth_ = 0;
    bool after_field_name_ = false;
};

class text_decoder final : public decoder {
public:
    // An empty expected id accepts any id. The stream name is the file name of every error.
    text_decoder(const std::string& data, const qstring& expected_id,
                 const std::string& stream_name);

    void expect_field_name(const qstring& name) override;
    qstring read_field_name() override;
    // The empty name when no field name follows.
    qstring peek_field_name() override;
    qstring read_symbol() override;
    bool read_bool() override;
    std::int64_t read_int() override;
    std::uint64_t read_uint() override;
    double read_float() override;
    void end_stream() override;
    [[noreturn]] void fail(const std::string& description) const override;
    void read_null() override;
    qstring read_string() override;
    std::int32_t read_object_reference() override;
    qstring begin_inline_object(std::int32_t expected_number) override;
    void end_inline_object() override;
    void begin_array() override;
    void end_array() override;
    std::int32_t format_version() const override { return version_; }
    bool at_null() const override;
    // These two fail with "Access past end of line" when no token is left: ask at_end first.
    bool at_string() const override;
    bool at_symbol() const override;
    bool at_object_reference() const override;
    bool at_inline_object() const override;
    bool at_array() const override;
    bool at_field_name() const override;
    bool at_integer() const override;
    bool at_bool() const override;
    bool at_float() const override;
    bool at_end() const override;

private:
    void skip_separator();
    std::int32_t read_int32();

    std::vector<token> tokens_;
    token_scanner scanner_;
    std::int32_t version_ = 0;
};

}  // namespace tarvine::serialization_detail
