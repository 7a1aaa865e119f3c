/*
 * Writes and reads a binary element stream: the encoder appends to one string, and the decoder
 * walks its own copy of the data with a single read position. The encoder's constructor writes a
 * header that the decoder's constructor consumes, so both start level at the content. Integers go
 * through write_magnitude and read_integer, texts through write_text and read_text. Both sides
 * number texts in order of first appearance, so elements must be read in the order they were
 * written. A wrong lead byte ends in fail, which raises parse_error, while the at_ queries look
 * ahead without moving.
 */
#include "tarvine/serialization/qxbf.hpp"

#include <climits>
#include <limits>

#include "tarvine/core/error.hpp"
#include "tarvine/core/float_parts.hpp"

namespace tarvine::serialization_detail {

namespace {

constexpr unsigned char signature[12] = {'q',  'x',  'b',  'f',  0x00, 0x0D,
                                         0x0A, 0x1A, 0x0A, 0xFF, 0x71, 0x3D};

// The number of magnitude bytes is added to this base. It is also the first value too big to be
// its own lead byte: 127 is written 7F, 128 is written 81 80.
constexpr std::uint8_t positive_integer = 0x80;
constexpr std::uint8_t negative_integer = 0x90;
constexpr std::uint8_t long_count = 0x0F;
constexpr std::uint8_t new_text = 0xA0;  // + 16 * kind
constexpr std::uint8_t old_text = 0xE0;  // + kind
constexpr std::uint8_t object_reference = 0xE3;
constexpr std::uint8_t positive_float = 0xE4;
constexpr std::uint8_t negative_float = 0xE5;
constexpr std::uint8_t ieee_float = 0xE8;
constexpr std::uint8_t null_value = 0xF0;
constexpr std::uint8_t false_value = 0xF1;
constexpr std::uint8_t true_value = 0xF2;
constexpr std::uint8_t array_start = 0xF3;
constexpr std::uint8_t inline_object_start = 0xF6;
constexpr std::uint8_t plus_infinity = 0xF7;
constexpr std::uint8_t minus_infinity = 0xF8;
constexpr std::uint8_t plus_zero = 0xF9;
constexpr std::uint8_t minus_zero = 0xFA;
constexpr std::uint8_t not_a_number = 0xFB;
constexpr std::uint8_t end_marker = 0xFF;

constexpr std::uint8_t symbol_kind = 0;
constexpr std::uint8_t field_name_kind = 1;
constexpr std::uint8_t string_kind = 2;

// Texts up to this length keep it in the lead byte.
constexpr std::uint64_t short_text = 14;

constexpr std::uint64_t two_to_63 = std::uint64_t{1} << 63;

// The fraction's bytes are stored reversed, so the trailing zero bytes of short fractions
// become leading zeros, which the integer form drops.
std::uint64_t reverse_bytes(std::uint64_t value) {
    // The lowest byte goes in first and ends up highest, so C0 followed by seven zero bytes
    // becomes the plain number C0. Reversing twice restores the value, which lets both directions
    // share this function.
    std::uint64_t result = 0;
    for (int i = 0; i < 8; ++i) {
        result = result << 8 | (value & 0xFF);
        value >>= 8;
    }
    return result;
}

}  // namespace

// The array opened here stays open until end_stream. The stream id takes number 0 in the string
// table, so a later text equal to it is written as a reference.
qxbf_encoder::qxbf_encoder(const qstring& stream_id, std::int32_t version) {
    out_.append(reinterpret_cast<const char*>(signature), sizeof signature);
    out_ += static_cast<char>(array_start);
    write_symbol(stream_id);
    write_int(version);
}

void qxbf_encoder::write_magnitude(std::uint8_t lead, std::uint64_t magnitude) {
    // The test n < 8 must come first, as shifting a 64-bit value by 64 is undefined. For 300, a
    // shift by 8 leaves 1 and a shift by 16 leaves 0, so n is 2 and the output is lead + 2, 01,
    // 2C.
    int n = 1;
    while (n < 8 && (magnitude >> (8 * n)) != 0)
        ++n;
    out_ += static_cast<char>(lead + n);
    for (int i = n - 1; i >= 0; --i)
        out_ += static_cast<char>(magnitude >> (8 * i));
}

void qxbf_encoder::write_uint(std::uint64_t value) {
    if (value < positive_integer)
        out_ += static_cast<char>(value);
    else
        write_magnitude(positive_integer, value);
}

void qxbf_encoder::write_int(std::int64_t value) {
    if (value >= 0) {
        write_uint(static_cast<std::uint64_t>(value));
        return;
    }
    // The complement equals -1 - value, so even the smallest 64-bit integer has a magnitude that
    // fits, where negating it would overflow. -70000 becomes 69999 and is written 93 01 11 6F.
    const std::uint64_t magnitude = ~static_cast<std::uint64_t>(value);
    if (magnitude == 0)
        out_ += static_cast<char>(negative_integer);
    else
        write_magnitude(negative_integer, magnitude);
}

void qxbf_encoder::write_byte(std::uint8_t value) {
    write_uint(value);
}

// Each byte becomes an integer element of its own and no count is stored, so the reader has to
// know where the run ends, for instance from the end of an enclosing array.
void qxbf_encoder::write_bytes(const std::uint8_t* bytes, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i)
        write_uint(bytes[i]);
}

void qxbf_encoder::write_text(const qstring& text, std::uint8_t kind) {
    // The number offered is the table size before the insertion, which is the index the text gets
    // in strings_ below. A known text keeps its first number.
    const auto [entry, added] = string_index_.try_emplace(text, strings_.size());
    if (!added) {
        out_ += static_cast<char>(old_text + kind);
        write_uint(entry->second);
        return;
    }
    strings_.push_back(text);
    const std::uint64_t length = text.size();
    // A new field name of 3 bytes starts with A0 + 10 + 3 = B3. One of 20 bytes has F in the low
    // bits and its length as an integer: BF 14.
    const std::uint8_t lead = new_text + 16 * kind;
    if (length <= short_text) {
        out_ += static_cast<char>(lead + length);
    } else {
        out_ += static_cast<char>(lead + long_count);
        write_uint(length);
    }
    out_ += text.str();
}

void qxbf_encoder::write_field_name(const qstring& name) {
    // Checked before anything is appended, so a refused name changes neither the output nor the
    // string table.
    check_field_name(name);
    write_text(name, field_name_kind);
}

void qxbf_encoder::write_symbol(const qstring& text) {
    write_text(text, symbol_kind);
}

void qxbf_encoder::write_string(const qstring& text) {
    write_text(text, string_kind);
}

void qxbf_encoder::write_bool(bool value) {
    out_ += static_cast<char>(value ? true_value : false_value);
}

void qxbf_encoder::write_float(double value) {
    const float_parts parts(value);
    // Not-a-number, infinities and zeros take a single lead byte, and the sign of a not-a-number
    // is dropped. Normal and subnormal values go on to the exponent and fraction below.
    switch (parts.fp_class) {
        case FP_NAN:
            out_ += static_cast<char>(not_a_number);
            return;
        case FP_INFINITE:
            out_ += static_cast<char>(parts.sign ? minus_infinity : plus_infinity);
            return;
        case FP_ZERO:
            out_ += static_cast<char>(parts.sign ? minus_zero : plus_zero);
            return;
        default:
            break;
    }
    out_ += static_cast<char>(parts.sign ? negative_float : positive_float);
    write_int(parts.exponent);
    write_uint(reverse_bytes(parts.fraction));
}

void qxbf_encoder::write_null() {
    out_ += static_cast<char>(null_value);
}

void qxbf_encoder::write_object_reference(std::int32_t number) {
    out_ += static_cast<char>(object_reference);
    write_int(number);
}

void qxbf_encoder::begin_inline_object(std::int32_t, const qstring& class_id) {
    out_ += static_cast<char>(inline_object_start);
    write_symbol(class_id);
}

// Inline objects, arrays and the stream close with the same byte, so the caller has to pair each
// begin with its end.
void qxbf_encoder::end_inline_object() {
    out_ += static_cast<char>(end_marker);
}

void qxbf_encoder::begin_array() {
    out_ += static_cast<char>(array_start);
}

void qxbf_encoder::end_array() {
    out_ += static_cast<char>(end_marker);
}

void qxbf_encoder::end_stream() {
    out_ += static_cast<char>(end_marker);
}

std::string qxbf_encoder::result() const {
    return out_;
}

qxbf_decoder::qxbf_decoder(const std::string& data, const qstring& expected_id,
                           const std::string& stream_name)
    : data_(data), name_(stream_name) {
    for (const unsigned char expected : signature) {
        if (next_byte() != expected)
            fail("Failed to find qxbf signature");
    }
    if (next_byte() != array_start)
        fail("Not an array.");
    // The id is read even when any id is accepted, because it takes number 0 in the string table.
    const qstring id = read_symbol();
    if (!expected_id.empty() && id != expected_id)
        fail("serialization id mismatch");
    stream_id_ = id;
    version_ = read_int32();
}

void qxbf_decoder::fail(const std::string& description) const {
    // The position is that of the next unread byte, so after a wrong lead byte it points one past
    // it. Larger positions are capped to fit an int.
    const int position =
        pos_ > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(pos_);
    BOOST_THROW_EXCEPTION(parse_error(name_, position, description));
}

std::uint8_t qxbf_decoder::next_byte() {
    if (pos_ >= data_.size())
        fail("Attempt to read past end of stream.");
    // The cast keeps bytes from 80 up positive where char is signed, so they compare correctly
    // with the lead byte constants.
    return static_cast<std::uint8_t>(data_[pos_++]);
}

bool qxbf_decoder::peek(std::uint8_t& lead) const {
    if (pos_ >= data_.size())
        return false;
    lead = static_cast<std::uint8_t>(data_[pos_]);
    return true;
}

qxbf_decoder::integer qxbf_decoder::read_integer(bool is_unsigned, bool long_count_allowed) {
    const std::uint8_t lead = next_byte();
    if (lead < positive_integer)
        return {false, lead};
    if (lead > (negative_integer | long_count))
        fail("Not an integer.");
    // The low four bits count the magnitude bytes. 80 and 90 have none and leave a magnitude of 0,
    // which means 0 and -1.
    std::uint64_t n = lead & 0x0F;
    // A count in the long form may itself only be short: a chain of long forms would be
    // followed as deep as the data goes.
    if (n == long_count && !long_count_allowed)
        fail("Integer out of range.");
    const bool negative = lead >= negative_integer;
    if (negative && is_unsigned)
        fail("Negative integer in unsigned context.");
    // In 8F 02 01 2C the inner call returns 2, and the two bytes after it give 300. The count is
    // read as unsigned, so a negative one fails.
    if (n == long_count)
        n = read_integer(true, false).magnitude;
    if (n > 8)
        fail("Integer out of range.");
    std::uint64_t magnitude = 0;
    // Leading zero bytes are accepted: 82 00 05 reads as 5, though the encoder writes just 05.
    for (std::uint64_t i = 0; i < n; ++i)
        magnitude = magnitude << 8 | next_byte();
    return {negative, magnitude};
}

std::int64_t qxbf_decoder::read_int() {
    const integer value = read_integer(false);
    if (value.negative) {
        // Below this bound the complement has its top bit set, so the result is negative:
        // magnitude 69999 gives back -70000.
        if (value.magnitude >= two_to_63)
            fail("Negative integer out of range.");
        return static_cast<std::int64_t>(~value.magnitude);
    }
    if (value.magnitude >= two_to_63)
        fail("Positive integer out of range.");
    return static_cast<std::int64_t>(value.magnitude);
}

std::uint64_t qxbf_decoder::read_uint() {
    return read_integer(true).magnitude;
}

std::int32_t qxbf_decoder::read_int32() {
    const std::int64_t value = read_int();
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        fail("Integer out of range.");
    return static_cast<std::int32_t>(value);
}

qstring qxbf_decoder::read_text(std::uint8_t kind) {
    const std::uint8_t lead = next_byte();
    if (lead == old_text + kind) {
        const std::uint64_t number = read_uint();
        if (number >= strings_.size())
            fail("Invalid string reference.");
        return strings_[number];
    }
    // New texts have A, B or C in the upper four bits for kinds 0, 1 and 2. A reference made as
    // another kind has E there and is refused here too.
    if (lead >> 4 != (new_text >> 4) + kind)
        fail("Not a string.");
    std::uint64_t length = lead & 0x0F;
    if (length == long_count)
        length = read_uint();
    // Compared with what is left, so that no length reserves or reaches beyond the data.
    if (length > data_.size() - pos_)
        fail("Attempt to read past end of stream.");
    qstring text(data_.data() + pos_, static_cast<std::size_t>(length));
    pos_ += static_cast<std::size_t>(length);
    // Added in stream order, which gives the text the same number as in the encoder. Skipping a
    // text without reading it would shift the later numbers.
    strings_.push_back(text);
    return text;
}

void qxbf_decoder::expect_field_name(const qstring& name) {
    // The name is consumed whether or not it matches; use peek_field_name to look first.
    if (read_field_name() != name)
        fail("unexpected field name:" + name.str());
}

qstring qxbf_decoder::read_field_name() {
    return read_text(field_name_kind);
}

// Does a full read and then undoes both of its effects. Without the resize a new name would enter
// the table twice, now and at the real read, and later references would hit the wrong text.
qstring qxbf_decoder::peek_field_name() {
    const std::size_t pos = pos_;
    const std::size_t known = strings_.size();
    qstring name = read_field_name();
    pos_ = pos;
    strings_.resize(known);
    return name;
}

qstring qxbf_decoder::read_symbol() {
    return read_text(symbol_kind);
}

qstring qxbf_decoder::read_string() {
    return read_text(string_kind);
}

bool qxbf_decoder::read_bool() {
    const std::uint8_t lead = next_byte();
    if (lead == false_value)
        return false;
    if (lead != true_value)
        fail("Not a boolean.");
    return true;
}

double qxbf_decoder::read_float() {
    std::uint8_t lead = 0;
    // Integer elements are read as signed, so 2^63 and above fail. At the end of the data peek
    // gives false, and next_byte below raises the error.
    if (peek(lead) && lead <= (negative_integer | long_count))
        return static_cast<double>(read_int());
    lead = next_byte();
    switch (lead) {
        case positive_float:
        case negative_float: {
            // Read in separate statements because the evaluation order of function arguments is
            // not fixed, and the exponent comes first in the stream.
            const std::int32_t exponent = read_int32();
            const std::uint64_t fraction = reverse_bytes(read_uint());
            return float_parts(lead == negative_float, exponent, fraction).to_double();
        }
        case ieee_float: {
            std::uint64_t bits = 0;
            for (int i = 0; i < 8; ++i)
                bits = bits << 8 | next_byte();
            return double_from_ieee_bits(bits);
        }
        case plus_infinity:
            return std::numeric_limits<double>::infinity();
        case minus_infinity:
            return -std::numeric_limits<double>::infinity();
        case plus_zero:
            return 0.0;
        case minus_zero:
            return -0.0;
        case not_a_number:
            return std::numeric_limits<double>::quiet_NaN();
        default:
            fail("Not a floating point value.");
    }
}

void qxbf_decoder::read_null() {
    if (next_byte() != null_value)
        fail("Not null.");
}

std::int32_t qxbf_decoder::read_object_reference() {
    if (next_byte() != object_reference)
        fail("Not an object reference.");
    return read_int32();
}

qstring qxbf_decoder::begin_inline_object(std::int32_t) {
    if (next_byte() != inline_object_start)
        fail("Not an inline object.");
    return read_symbol();
}

// Content left unread shows up here, as some other lead byte where the end marker should be.
void qxbf_decoder::expect_end() {
    if (next_byte() != end_marker)
        fail("Not an end marker.");
}

void qxbf_decoder::end_inline_object() {
    expect_end();
}

void qxbf_decoder::begin_array() {
    if (next_byte() != array_start)
        fail("Not an array.");
}

void qxbf_decoder::end_array() {
    expect_end();
}

void qxbf_decoder::end_stream() {
    expect_end();
}

// This query and those below test just the next lead byte, so a true answer does not promise a
// complete element. At the end of the data they give false, except at_end.
bool qxbf_decoder::at_null() const {
    std::uint8_t lead = 0;
    return peek(lead) && lead == null_value;
}

bool qxbf_decoder::at_string() const {
    std::uint8_t lead = 0;
    return peek(lead) && (lead == old_text + string_kind || lead >> 4 == 0xC);
}

bool qxbf_decoder::at_object_reference() const {
    std::uint8_t lead = 0;
    return peek(lead) && lead == object_reference;
}

bool qxbf_decoder::at_inline_object() const {
    std::uint8_t lead = 0;
    return peek(lead) && lead == inline_object_start;
}

bool qxbf_decoder::at_array() const {
    std::uint8_t lead = 0;
    return peek(lead) && lead == array_start;
}

bool qxbf_decoder::at_field_name() const {
    std::uint8_t lead = 0;
    return peek(lead) && (lead == old_text + field_name_kind || lead >> 4 == 0xB);
}

bool qxbf_decoder::at_symbol() const {
    std::uint8_t lead = 0;
    return peek(lead) && (lead == old_text + symbol_kind || lead >> 4 == 0xA);
}

bool qxbf_decoder::at_integer() const {
    std::uint8_t lead = 0;
    return peek(lead) && lead <= (negative_integer | long_count);
}

bool qxbf_decoder::at_bool() const {
    std::uint8_t lead = 0;
    return peek(lead) && (lead == false_value || lead == true_value);
}

bool qxbf_decoder::at_float() const {
    std::uint8_t lead = 0;
    if (!peek(lead))
        return false;
    // An integer element gives false here although read_float accepts it. The range test relies on
    // F7 to FB being adjacent values.
    return lead == positive_float || lead == negative_float || lead == ieee_float ||
           (lead >= plus_infinity && lead <= not_a_number);
}

// Running out of data counts as an end too, so a loop that reads until at_end stops on truncated
// data, and the closing call then raises the error.
bool qxbf_decoder::at_end() const {
    std::uint8_t lead = 0;
    return !peek(lead) || lead == end_marker;
}

}  // namespace tarvine::serialization_detail
