/*
 * Writes and reads a stream of typed elements as readable text. The encoder appends each element
 * to one output buffer, with its nesting depth and a pending-field-name flag deciding whether an
 * element is indented or continues the current line. The decoder lexes the whole input at
 * construction and then moves one scanner over the tokens, each read call taking its value and the
 * separator behind it. Reads must therefore follow the order of the writes: id and version in the
 * constructors, then the elements, and end_stream last to close the outer array.
 */
#include "tarvine/serialization/text_coder.hpp"

#include <limits>

#include <utf8.h>

#include "tarvine/core/error.hpp"
#include "tarvine/core/error_info.hpp"
#include "tarvine/core/number_text.hpp"

namespace tarvine::serialization_detail {

namespace {

// Turns the UTF-8 library's exception into a parse_error carrying the stream name, so bad escapes
// reach callers as the same error type as other parse failures.
std::vector<token> lex_stream(const std::string& data, const std::string& stream_name) {
    try {
        return lex(data, qstring(stream_name), lexer_options{true, true, false});
    } catch (const utf8::exception& e) {
        // A "\u" or "\U" escape naming no code point.
        parse_error error(e.what());
        error << file_name_info(stream_name);
        BOOST_THROW_EXCEPTION(error);
    }
}

// Only digits and a sign: the text of an integral float, which readers would take for an
// integer.
bool looks_integral(const std::string& text) {
    return text.find_first_not_of("-0123456789") == std::string::npos;
}

}  // namespace

// Opens the outer array and sets the depth to 1 first, so the id and version are already indented
// as its elements. The matching bracket comes from end_stream.
text_encoder::text_encoder(const qstring& stream_id, std::int32_t version) {
    out_ << "[\n";
    depth_ = 1;
    write_symbol(stream_id);
    write_int(version);
}

void text_encoder::begin_element() {
    // The flag is used up here: the first element after ":x " stays on that line, and the next one
    // is indented again.
    if (after_field_name_) {
        after_field_name_ = false;
        return;
    }
    for (std::int32_t i = 0; i < depth_; ++i)
        out_ << "  ";
}

void text_encoder::write_value(const std::string& text) {
    begin_element();
    out_ << text << ",\n";
}

void text_encoder::write_quoted(const qstring& text, char quote_char) {
    out_.put(quote_char);
    // Unsigned, so that bytes from 128 up do not turn negative where plain char is signed.
    for (const unsigned char c : text.str())
        write_escaped(out_, c, quote_char, true);
    out_.put(quote_char);
}

void text_encoder::close(const char* text) {
    after_field_name_ = false;
    // Lowered before indenting, so the closing bracket lines up with the line that opened it: an
    // array opened at depth 1 closes with two spaces, though its elements had four.
    --depth_;
    begin_element();
    out_ << text;
}

void text_encoder::write_field_name(const qstring& name) {
    // Checked before anything is written, so a name rejected by an exception leaves no partial
    // line in the output.
    check_field_name(name);
    begin_element();
    out_ << ':' << name.str() << ' ';
    after_field_name_ = true;
}

void text_encoder::write_symbol(const qstring& text) {
    begin_element();
    write_quoted(text, '\'');
    out_ << ",\n";
}

void text_encoder::write_string(const qstring& text) {
    begin_element();
    write_quoted(text, '"');
    out_ << ",\n";
}

void text_encoder::write_bool(bool value) {
    write_value(value ? "true" : "false");
}

void text_encoder::write_float(double value) {
    std::string text = double_to_string(value);
    // "-2" becomes "-2.0", while "2.5" and "1e30" stay as they are, since "." and "e" are outside
    // the integral characters.
    if (looks_integral(text))
        text += ".0";
    write_value(text);
}

void text_encoder::write_int(std::int64_t value) {
    write_value(std::to_string(value));
}

void text_encoder::write_uint(std::uint64_t value) {
    write_value(std::to_string(value));
}

void text_encoder::write_null() {
    write_value("null");
}

void text_encoder::write_object_reference(std::int32_t number) {
    write_value(std::string("*").append(std::to_string(number)));
}

void text_encoder::begin_inline_object(std::int32_t number, const qstring& class_id) {
    begin_element();
    out_ << '&' << std::to_string(number) << ' ';
    write_quoted(class_id, '"');
    out_ << "(\n";
    ++depth_;
}

void text_encoder::end_inline_object() {
    close("),\n");
}

void text_encoder::begin_array() {
    begin_element();
    out_ << "[\n";
    ++depth_;
}

void text_encoder::end_array() {
    close("],\n");
}

void text_encoder::end_stream() {
    end_array();
}

std::string text_encoder::result() const {
    return out_.str();
}

// The scanner is built from tokens_, so tokens_ must stay declared before scanner_ in the class:
// members are initialized in declaration order.
text_decoder::text_decoder(const std::string& data, const qstring& expected_id,
                           const std::string& stream_name)
    : tokens_(lex_stream(data, stream_name)), scanner_(tokens_) {
    scanner_.expect_symbol("[");
    const qstring id = scanner_.expect_single_quote_string();
    skip_separator();
    // Compared before the version is read, so a stream with another id fails for that reason and
    // not on what follows.
    if (!expected_id.empty() && id != expected_id)
        fail("serialization id mismatch");
    stream_id_ = id;
    version_ = read_int32();
}

void text_decoder::fail(const std::string& description) const {
    scanner_.fail(description);
}

// Takes at most one token: in "5, :x" the comma goes and the colon stays for read_field_name.
void text_decoder::skip_separator() {
    if (scanner_.at_symbol(","))
        scanner_.skip();
    else if (scanner_.at_symbol(":"))
        scanner_.skip();
}

std::int32_t text_decoder::read_int32() {
    const std::int64_t value = scanner_.expect_integer();
    // Checked while still 64 bits wide, because the cast below would silently change a value such
    // as 2147483648.
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        fail("Integer out of range.");
    skip_separator();
    return static_cast<std::int32_t>(value);
}

qstring text_decoder::read_field_name() {
    scanner_.expect_symbol(":");
    return scanner_.expect_word();
}

void text_decoder::expect_field_name(const qstring& name) {
    const qstring read = read_field_name();
    if (read != name)
        fail(format_string("unexpected field name: got %s; expected %s", read, name));
}

qstring text_decoder::peek_field_name() {
    // Reads ahead on a copy of the scanner, so the real position does not move and the name can
    // still be read afterwards.
    token_scanner probe = scanner_;
    try {
        probe.expect_symbol(":");
        return probe.expect_word();
    } catch (const parse_error&) {
        return qstring();
    }
}

qstring text_decoder::read_symbol() {
    qstring text = scanner_.expect_single_quote_string();
    skip_separator();
    return text;
}

qstring text_decoder::read_string() {
    qstring text = scanner_.expect_string();
    skip_separator();
    return text;
}

bool text_decoder::read_bool() {
    bool value = true;
    if (scanner_.at_keyword("true")) {
        scanner_.skip();
    } else {
        // Also the error path: anything other than the two keywords fails here.
        scanner_.expect_keyword("false");
        value = false;
    }
    skip_separator();
    return value;
}

void text_decoder::read_null() {
    scanner_.expect_keyword("null");
    skip_separator();
}

std::int64_t text_decoder::read_int() {
    const std::int64_t value = scanner_.expect_integer();
    skip_separator();
    return value;
}

std::uint64_t text_decoder::read_uint() {
    const std::uint64_t value = scanner_.expect_unsigned();
    skip_separator();
    return value;
}

double text_decoder::read_float() {
    const double value = scanner_.expect_float();
    skip_separator();
    return value;
}

std::int32_t text_decoder::read_object_reference() {
    scanner_.expect_symbol("*");
    // Takes the separator after the number as well, so "*3," is consumed whole.
    return read_int32();
}

// Takes the opening up to and including "(", leaving the scanner at the first field or at ")". The
// number in the text must equal the caller's, which keeps both sides' object numbering in step.
qstring text_decoder::begin_inline_object(std::int32_t expected_number) {
    scanner_.expect_symbol("&");
    if (scanner_.expect_integer() != expected_number)
        fail("Invalid object number");
    qstring class_id = scanner_.expect_string();
    scanner_.expect_symbol("(");
    return class_id;
}

void text_decoder::end_inline_object() {
    scanner_.expect_symbol(")");
    skip_separator();
}

void text_decoder::begin_array() {
    scanner_.expect_symbol("[");
}

void text_decoder::end_array() {
    scanner_.expect_symbol("]");
    skip_separator();
}

void text_decoder::end_stream() {
    end_array();
}

bool text_decoder::at_null() const {
    return scanner_.at_keyword("null");
}

bool text_decoder::at_string() const {
    return scanner_.peek().type == token_type::STRING;
}

bool text_decoder::at_symbol() const {
    return scanner_.peek().type == token_type::SINGLE_QUOTE_STRING;
}

bool text_decoder::at_object_reference() const {
    return scanner_.at_symbol("*");
}

bool text_decoder::at_inline_object() const {
    return scanner_.at_symbol("&");
}

bool text_decoder::at_array() const {
    return scanner_.at_symbol("[");
}

bool text_decoder::at_field_name() const {
    return scanner_.at_symbol(":");
}

bool text_decoder::at_integer() const {
    return scanner_.at_integer();
}

bool text_decoder::at_bool() const {
    return scanner_.at_keyword("true") || scanner_.at_keyword("false");
}

bool text_decoder::at_float() const {
    return scanner_.at_float();
}

// A closing bracket counts as the end but is not taken, so a loop over elements can stop here and
// then call end_array or end_inline_object.
bool text_decoder::at_end() const {
    return scanner_.at_end_of_line() || scanner_.at_symbol(")") || scanner_.at_symbol("]");
}

}  // namespace tarvine::serialization_detail
