/*
 * Checks the readable text form of a stream, written by text_encoder and read by text_decoder.
 * Encoder tests compare the exact text, with its line breaks and indentation, and several read it
 * back through a decoder. Decoder tests use hand-written text to show what is accepted beyond the
 * encoder's own layout, what the probes say about the next token, and which message and position a
 * failure carries. As in the binary form, the constructor reads the header, so a bad header fails
 * before the first element.
 */
#include "tarvine/serialization/text_coder.hpp"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "tarvine/core/error.hpp"
#include "tarvine/serialization/tests/serialization_test_support.hpp"
#include "tarvine/testing/expect_error.hpp"

namespace tarvine::serialization_test {
namespace {

using serialization_detail::decoder;
using serialization_detail::text_decoder;
using serialization_detail::text_encoder;

// A text stream with id "a" and version 142 holding `content`, then the final end.
std::string text_coder_text_stream(const std::string& content) {
    return "[\n  'a',\n  142,\n" + content + "],\n";
}

TEST(TextEncoder, WritesOneElementPerLineIndentedByDepth) {
    // A field name leaves its line open and the value after it closes the line with a comma. Each
    // begin call adds two spaces of indentation that the matching end call takes away. The class
    // id of an inline object is in double quotes, like a string, while the stream id is in single
    // quotes, like a symbol.
    text_encoder out(qstring("cfg"));
    out.write_field_name(qstring("x"));
    out.write_int(5);
    out.write_field_name(qstring("list"));
    out.begin_array();
    out.write_int(1);
    out.write_int(2);
    out.end_array();
    out.write_field_name(qstring("obj"));
    out.begin_inline_object(0, qstring("pt"));
    out.write_field_name(qstring("y"));
    out.write_float(1.5);
    out.end_inline_object();
    out.end_stream();
    EXPECT_EQ(out.result(),
              "[\n"
              "  'cfg',\n"
              "  142,\n"
              "  :x 5,\n"
              "  :list [\n"
              "    1,\n"
              "    2,\n"
              "  ],\n"
              "  :obj &0 \"pt\"(\n"
              "    :y 1.5,\n"
              "  ),\n"
              "],\n");

    text_decoder in(out.result(), qstring("cfg"), "cfg.txt");
    in.expect_field_name(qstring("x"));
    EXPECT_EQ(in.read_int(), 5);
    in.expect_field_name(qstring("list"));
    in.begin_array();
    EXPECT_EQ(in.read_int(), 1);
    EXPECT_EQ(in.read_int(), 2);
    in.end_array();
    in.expect_field_name(qstring("obj"));
    // The argument is the number the object must have in the stream, and the class id is the
    // result.
    EXPECT_EQ(in.begin_inline_object(0), qstring("pt"));
    in.expect_field_name(qstring("y"));
    EXPECT_EQ(in.read_float(), 1.5);
    in.end_inline_object();
    in.end_stream();
    // end_stream has consumed the last bracket, so at_end is true here because no token is left.
    EXPECT_TRUE(in.at_end());
}

TEST(TextEncoder, EmptyStreamIsFourLines) {
    text_encoder out(qstring("a"));
    out.end_stream();
    EXPECT_EQ(out.result(), "[\n  'a',\n  142,\n],\n");
    text_decoder in(out.result(), qstring("a"), "");
    // Here at_end is true because the next token is the closing bracket, which it does not
    // consume.
    EXPECT_TRUE(in.at_end());
    EXPECT_EQ(in.format_version(), 142);
}

TEST(TextEncoder, ElementForms) {
    text_encoder out(qstring("a"), 138);
    out.write_bool(true);
    out.write_bool(false);
    out.write_null();
    out.write_int(-12);
    out.write_uint(std::numeric_limits<std::uint64_t>::max());
    out.write_object_reference(3);
    out.write_string(qstring("static"));
    out.write_byte(200);
    // end_stream has not been called, so the closing bracket is absent. The largest unsigned value
    // is written in full, not as -1, and the byte 200 as a number, not as a character.
    EXPECT_EQ(out.result(),
              "[\n  'a',\n  138,\n  true,\n  false,\n  null,\n  -12,\n  18446744073709551615,\n"
              "  *3,\n  \"static\",\n  200,\n");
}

struct quoting_case {
    std::string text;
    std::string as_symbol;
    std::string as_string;
};

// Escaping works on bytes, not characters: the two UTF-8 bytes C3 A9 become \Xc3\Xa9. Only the
// kind of quote that encloses the text is escaped, so it's needs a backslash as a symbol and none
// as a string. A newline has the short form \n, while tab, carriage return and 7F take \X with two
// hex digits.
TEST(TextEncoder, QuotesByteByByte) {
    const quoting_case cases[] = {
        {"\xc3\xa9", "'\\Xc3\\Xa9'", "\"\\Xc3\\Xa9\""},
        {"it's", "'it\\'s'", "\"it's\""},
        {"say \"hi\"", "'say \"hi\"'", "\"say \\\"hi\\\"\""},
        {"a\\b", "'a\\\\b'", "\"a\\\\b\""},
        {"two\nlines", "'two\\nlines'", "\"two\\nlines\""},
        {"\t\r\x7f", "'\\X09\\X0d\\X7f'", "\"\\X09\\X0d\\X7f\""},
        {"", "''", "\"\""},
    };
    for (const quoting_case& c : cases) {
        text_encoder out(qstring("a"));
        out.write_symbol(qstring(c.text));
        out.write_string(qstring(c.text));
        out.end_stream();
        EXPECT_EQ(out.result(),
                  text_coder_text_stream("  " + c.as_symbol + ",\n  " + c.as_string + ",\n"))
            << c.text;
        text_decoder in(out.result(), qstring("a"), "");
        EXPECT_EQ(in.read_symbol(), qstring(c.text));
        EXPECT_EQ(in.read_string(), qstring(c.text));
        in.end_stream();
    }
}

struct text_coder_float_case {
    double value;
    const char* text;
};

// Every float is written so that it reads back as the same float, and never as an integer.
TEST(TextCoder, FloatsReadBackBitForBit) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Up to 17 significant digits are written, enough to restore any double; 0.1 therefore shows
    // as 0.10000000000000001. A whole number gets ".0" added: 5.0 written as "5" would look like
    // an integer to the probes, and "-0" read as an integer would lose its sign.
    const text_coder_float_case cases[] = {
        {1.5, "1.5"},
        {0.1, "0.10000000000000001"},
        {1e100, "1e+100"},
        {5e-324, "4.9406564584124654e-324"},
        {DBL_MAX, "1.7976931348623157e+308"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {5.0, "5.0"},
        {-5.0, "-5.0"},
        {1e15, "1000000000000000.0"},
        {inf, "inf"},
        {-inf, "-inf"},
        {nan, "nan"},
        {-nan, "-nan"},
    };
    for (const text_coder_float_case& c : cases) {
        text_encoder out(qstring("a"));
        out.write_float(c.value);
        out.end_stream();
        EXPECT_EQ(out.result(), text_coder_text_stream(std::string("  ") + c.text + ",\n"));
        text_decoder in(out.result(), qstring("a"), "");
        EXPECT_FALSE(in.at_integer()) << c.text;
        EXPECT_TRUE(in.at_float()) << c.text;
        const double back = in.read_float();
        // A NaN is unequal even to itself, so only its kind and sign are checked. The text form
        // keeps the sign, which the binary form drops.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(back)) << c.text;
            EXPECT_EQ(std::signbit(back), std::signbit(c.value)) << c.text;
        } else {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(c.value))
                << c.text;
        }
    }
}

TEST(TextDecoder, ReadsAnIntegralFloatWrittenWithoutAPoint) {
    // An integer token also counts as a float, so both probes are true for 5. read_float must take
    // the minus of "-0" from the text, since an integer zero has no sign; signbit is needed to see
    // it, because -0.0 == 0.0 holds.
    text_decoder in(text_coder_text_stream("  5,\n  -0,\n"), qstring("a"), "");
    EXPECT_TRUE(in.at_integer());
    EXPECT_TRUE(in.at_float());
    EXPECT_EQ(in.read_float(), 5.0);
    const double zero = in.read_float();
    EXPECT_EQ(zero, 0.0);
    EXPECT_TRUE(std::signbit(zero));
}

TEST(TextDecoder, SeparatorsAreOptionalAndCommentsIgnored) {
    text_decoder in(
        "[ # the header\n 'a', /* version */ 142 // after the version\n"
        " 1: 2 3, :name 'v' ],",
        qstring("a"), "");
    EXPECT_EQ(in.read_int(), 1);
    EXPECT_EQ(in.read_int(), 2);
    EXPECT_EQ(in.read_int(), 3);
    EXPECT_EQ(in.read_field_name(), qstring("name"));
    EXPECT_EQ(in.read_symbol(), qstring("v"));
    in.end_stream();
}

TEST(TextDecoder, PeekingAFieldNameConsumesNothing) {
    text_decoder in(text_coder_text_stream("  :x 5,\n  6,\n"), qstring("a"), "");
    EXPECT_EQ(in.peek_field_name(), qstring("x"));
    EXPECT_EQ(in.read_field_name(), qstring("x"));
    // The next token is 5, not a field name. Peeking then gives an empty name instead of raising
    // and leaves the 5 to be read.
    EXPECT_EQ(in.peek_field_name(), qstring());
    EXPECT_EQ(in.read_int(), 5);
    EXPECT_EQ(in.read_int(), 6);
}

TEST(TextDecoder, ProbesAnswerForTheNextToken) {
    using probe = bool (decoder::*)() const;
    struct probe_case {
        const char* token;
        std::initializer_list<probe> true_probes;
    };
    // Numbers without a point satisfy two probes, since floats may be written that way. Both
    // closing brackets count as an end, whether they close an array or an object, and a bare word
    // satisfies none.
    const probe_case cases[] = {
        {"null", {&decoder::at_null}},
        {"\"s\"", {&decoder::at_string}},
        {"*0", {&decoder::at_object_reference}},
        {"&0 \"c\"(", {&decoder::at_inline_object}},
        {"[", {&decoder::at_array}},
        {":x", {&decoder::at_field_name}},
        {"'s'", {&decoder::at_symbol}},
        {"5", {&decoder::at_integer, &decoder::at_float}},
        {"-5", {&decoder::at_integer, &decoder::at_float}},
        {"5.5", {&decoder::at_float}},
        {"-inf", {&decoder::at_float}},
        {"true", {&decoder::at_bool}},
        {"false", {&decoder::at_bool}},
        {"]", {&decoder::at_end}},
        {")", {&decoder::at_end}},
        {"word", {}},
    };
    // Every probe is tried on every token, so a true answer that is not listed above fails too. A
    // new probe has to be added here to be covered.
    const probe all[] = {
        &decoder::at_null,          &decoder::at_string,  &decoder::at_object_reference,
        &decoder::at_inline_object, &decoder::at_array,   &decoder::at_field_name,
        &decoder::at_symbol,        &decoder::at_integer, &decoder::at_bool,
        &decoder::at_float,         &decoder::at_end};
    for (const probe_case& c : cases) {
        const text_decoder in(std::string("['a',142,") + c.token, qstring("a"), "");
        for (const probe p : all) {
            bool expected = false;
            for (const probe t : c.true_probes)
                expected = expected || t == p;
            EXPECT_EQ((in.*p)(), expected) << c.token;
        }
    }
}

// The two text probes raise when no token is left, where the others tried here return false. Code
// that may be at the end must therefore ask at_end before at_string or at_symbol. The binary
// decoder differs: its probes answer false there.
TEST(TextDecoder, AtTheEndOfTheTokensOnlyTheTextProbesFail) {
    const text_decoder in("['a',142,", qstring("a"), "");
    EXPECT_TRUE(in.at_end());
    EXPECT_FALSE(in.at_null());
    EXPECT_FALSE(in.at_integer());
    EXPECT_FALSE(in.at_float());
    EXPECT_EQ(error_text([&] { in.at_string(); }), "Access past end of line");
    EXPECT_EQ(error_text([&] { in.at_symbol(); }), "Access past end of line");
}

TEST(TextDecoder, EveryFailureHasItsMessage) {
    const auto nothing = [](decoder&) {};
    // 4294967438 is 2^32 + 142: cut to 32 bits it would become the valid version 142, so the range
    // has to be checked before narrowing. The two 64-bit cases are one past the signed maximum and
    // one below the minimum. Quotes matter in the header and in class ids: the stream id must have
    // single ones and the class id double ones. The last case names D800, a surrogate, which is no
    // character by itself.
    expect_failures<text_decoder>({
        {"no array", "'a', 142,", nothing, "expected symbol '['"},
        {"id not single-quoted", "[\"a\", 142,", nothing, "expected single quote string"},
        {"another id", "['b', 142,", nothing, "serialization id mismatch"},
        {"version beyond 32 bits", "['a', 4294967438,", nothing, "Integer out of range."},
        {"inline object numbered out of order", text_coder_text_stream("  &1 \"node\"(\n  ),\n"),
         [](decoder& d) { d.begin_inline_object(0); }, "Invalid object number"},
        {"class id single-quoted", text_coder_text_stream("  &0 'node'(\n  ),\n"),
         [](decoder& d) { d.begin_inline_object(0); }, "expected string"},
        {"another field name", text_coder_text_stream("  :y 5,\n"),
         [](decoder& d) { d.expect_field_name(qstring("x")); },
         "unexpected field name: got y; expected x"},
        {"field name not a word", text_coder_text_stream("  :'x y' 5,\n"),
         [](decoder& d) { d.read_field_name(); }, "expected word"},
        {"object number beyond 32 bits", text_coder_text_stream("  *4294967296,\n"),
         [](decoder& d) { d.read_object_reference(); }, "Integer out of range."},
        {"bool", text_coder_text_stream("  5,\n"), [](decoder& d) { d.read_bool(); },
         "expected keyword 'false'"},
        {"null", text_coder_text_stream("  5,\n"), [](decoder& d) { d.read_null(); },
         "expected keyword 'null'"},
        {"unsigned", text_coder_text_stream("  -5,\n"), [](decoder& d) { d.read_uint(); },
         "expected number"},
        {"float", text_coder_text_stream("  'x',\n"), [](decoder& d) { d.read_float(); },
         "expected floating-point number"},
        {"positive beyond 63 bits", text_coder_text_stream("  9223372036854775808,\n"),
         [](decoder& d) { d.read_int(); }, "Positive integer out of range."},
        {"negative beyond 64 bits", text_coder_text_stream("  -9223372036854775809,\n"),
         [](decoder& d) { d.read_int(); }, "Negative integer out of range."},
        {"end of the text", "['a', 142,", [](decoder& d) { d.end_stream(); },
         "expected symbol ']'"},
        {"surrogate escape", "['\\ud800', 142,", nothing, "Invalid code point"},
    });
}

TEST(TextDecoder, FailuresNameTheFileLineAndColumn) {
    text_decoder in(text_coder_text_stream("  5,\n  oops,\n"), qstring("a"), "saves/one.txt");
    in.read_int();
    try {
        in.read_null();
        FAIL() << "no error";
    } catch (const parse_error& e) {
        EXPECT_EQ(testing::info_or<file_name_info>(e, ""), "saves/one.txt");
        EXPECT_EQ(testing::info_or<line_info>(e, 0), 5);
        EXPECT_EQ(testing::info_or<column_info>(e, 0), 3);
        EXPECT_EQ(testing::info_or<error_description>(e, ""), "expected keyword 'null'");
    }
}

}  // namespace
}  // namespace tarvine::serialization_test
