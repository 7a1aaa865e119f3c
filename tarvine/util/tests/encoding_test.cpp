/*
 * Tests the base64, hex and percent codecs, mostly with tables of inputs and expected outputs. The
 * decoders differ in how they treat bad input: base64 and hex raise an error, while the percent
 * decoders keep or reinterpret a malformed escape. Round trips over random bytes then check each
 * encoder against its decoder; their generators have fixed seeds, so a failure can be repeated.
 */
#include "tarvine/util/base64.hpp"
#include "tarvine/util/hex.hpp"
#include "tarvine/util/percent.hpp"

#include "tarvine/testing/expect_error.hpp"
#include "tarvine/testing/random_bytes.hpp"

#include <gtest/gtest.h>
#include <utf8.h>

#include <cctype>
#include <random>

namespace tarvine {
namespace {

using testing::expect_error;
using testing::random_bytes;

// Lets the tests name a character by its code point. from_hex reads UTF-8, so U+FF21 reaches it as
// three bytes.
std::string utf8_of(std::initializer_list<char32_t> points) {
    std::string s;
    for (const char32_t p : points)
        utf8::append(p, std::back_inserter(s));
    return s;
}

TEST(Base64, EncodeGroupsPaddingAndLines) {
    // "xxx" encodes as "eHh4"; 48 bytes fill one line of 64 characters exactly.
    std::string line_of_64;
    for (int i = 0; i < 16; ++i)
        line_of_64 += "eHh4";
    line_of_64 += "\n";
    // The 49th byte starts a second line: its eight bits need two characters, eA, and two padding
    // signs. Non-empty results end in a line feed, the empty one has none.
    const struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"Man", "TWFu\n"},
        {"Ma", "TWE=\n"},
        {"M", "TQ==\n"},
        {"\xfb\xff\xbf", "+/+/\n"},
        {std::string(48, 'x'), line_of_64},
        {std::string(49, 'x'), line_of_64 + "eA==\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, base64_encode(c.input)) << c.input.size();
}

TEST(Base64, DecodeAcceptsBothAlphabetsAndMissingPadding) {
    // A lone T carries six bits, too few for a byte, and gives nothing. Carriage returns, line
    // feeds and spaces are skipped within the data; after the padding, line feeds and further =
    // signs still pass.
    const struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"TWFu", "Man"},
        {"TQ", "M"},
        {"T", ""},
        {"TQ==\n", "M"},
        {"TQ==\n=\n", "M"},
        {"TW\r\nFu ", "Man"},
        {"-_-_", "\xfb\xff\xbf"},
        {"+_-/", "\xfb\xff\xbf"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, base64_decode(c.input)) << c.input;
}

TEST(Base64, IllegalCharactersRaise) {
    // The space and the carriage return that pass within the data are refused once padding has
    // begun. A tab is refused even within the data.
    for (const std::string input :
         {"TQ== ", "TQ==\r", "TQ==A", "T\tWFu", "TW.u", "TW\x80u", "TW\x01u"})
        expect_error<data_error>([&] { base64_decode(input); }, "Illegal base64 character");
}

TEST(Base64, RandomRoundTrip) {
    std::mt19937 rng(11);
    // Steps of 7 leave the remainders 0, 1 and 2 modulo 3 in turn, so each form of padding occurs,
    // and sizes above 48 take more than one line.
    for (std::size_t size = 0; size < 200; size += 7) {
        const std::string bytes = random_bytes(rng, size);
        EXPECT_EQ(bytes, base64_decode(base64_encode(bytes)));
    }
}

TEST(Hex, ToHexLowerCase) {
    // The length is given because the text starts with a zero byte, where a C string would end.
    EXPECT_EQ("00abff", to_hex(std::string("\x00\xab\xff", 3)));
    EXPECT_EQ("", to_hex(""));
}

TEST(Hex, DigitTableHoldsExactlyTheListedCodePoints) {
    // A change in the number of entries fails here even if the samples below still pass.
    EXPECT_EQ(393u, detail::hex_digit_table_size());
}

// Each digit is paired with "0" so that from_hex yields its value in the high four bits.
TEST(Hex, DigitsOfOtherScriptsAndLookAlikes) {
    const struct {
        char32_t code_point;
        int value;
    } cases[] = {
        {0xFF21, 10}, {0x24D0, 10}, {0x0398, 0},  {0x004F, 0},  {0x006C, 1},  {0x0021, 1},
        {0x0E57, 7},  {0x0669, 9},  {0x1C59, 9},  {0x2089, 9},  {0x00B9, 1},  {0x00B3, 3},
        {0x2079, 9},  {0x24BB, 15}, {0x24A1, 15}, {0x03C2, 12}, {0x2091, 14}, {0x0392, 11},
        {0x04E9, 0},  {0x0456, 1},  {'F', 15},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(1, static_cast<char>(c.value << 4)),
                  from_hex(utf8_of({c.code_point, '0'})))
            << std::hex << static_cast<std::uint32_t>(c.code_point);
    // Being a digit in some script is not enough: the fullwidth zero U+FF10 is refused, although
    // the fullwidth A, U+FF21, is accepted above.
    for (const char32_t bad : {0xFF10, 0x0020, 0x2071, 0x2072, 0x0067})
        expect_error<data_error>([&] { from_hex(utf8_of({bad, '0'})); }, "Illegal hex digit");
}

TEST(Hex, FromHexReadsPairs) {
    EXPECT_EQ("\x4f\x4b", from_hex("4f4B"));
    // The second character is the letter O, which counts as 0.
    EXPECT_EQ(std::string(1, '\0'), from_hex("0O"));
    EXPECT_EQ("", from_hex(""));
    // Half a pair and broken UTF-8 raise exceptions of the utf8 library, so a caller that catches
    // only data_error does not catch them.
    EXPECT_THROW(from_hex("abc"), utf8::not_enough_room);
    EXPECT_THROW(from_hex("a\xff"), utf8::invalid_utf8);
    expect_error<data_error>([] { from_hex("ab cd"); }, "Illegal hex digit");
    std::mt19937 rng(3);
    const std::string bytes = random_bytes(rng, 300);
    EXPECT_EQ(bytes, from_hex(to_hex(bytes)));
}

TEST(Percent, Encode) {
    // The percent sign, control characters, 0x7F and bytes from 0x80 up are escaped whatever the
    // extra set holds; a space or | only when listed. A null set works like an empty one.
    const struct {
        std::string input;
        const char* extra;
        std::string expected;
    } cases[] = {
        {"100%", "", "100%25"},       {"\t", "", "%09"},       {"\xc3\xa9", "", "%c3%a9"},
        {"a|b&c", "|&", "a%7cb%26c"}, {"a b", "", "a b"},      {"a b", " ", "a%20b"},
        {"\x7f\x1f", "", "%7f%1f"},   {"\xc3", "\xc3", "%c3"}, {"a|b", nullptr, "a|b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, percent_encode(c.input, c.extra)) << c.input;
}

TEST(Percent, StrictDecode) {
    // A % without two hex digits after it stays as it is. In %%41 the first % is kept and decoding
    // goes on at %41, which gives %A.
    const struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"%7C", "|"},   {"%7c", "|"},   {"%zz", "%zz"}, {"ab%4", "ab%4"},
        {"ab%", "ab%"}, {"%%41", "%A"}, {"%4g", "%4g"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, percent_decode(c.input)) << c.input;
}

TEST(Percent, LenientDecodeNeverReadsPastTheEnd) {
    // A bad digit counts as zero here, so %g1 is 0x01 and %1g is 0x10. An escape cut off by the
    // end of the input is still kept as text.
    const struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"%g1", "\x01"}, {"%1g", "\x10"}, {"%41%42", "AB"},
        {"x%", "x%"},    {"x%4", "x%4"},  {"%", "%"},
    };
    for (const auto& c : cases) {
        // A copy in a buffer of its own size, so that ASan sees any read past its end.
        const std::unique_ptr<char[]> exact(new char[c.input.size()]);
        std::copy(c.input.begin(), c.input.end(), exact.get());
        EXPECT_EQ(c.expected, percent_decode_lenient(std::string_view(exact.get(), c.input.size())))
            << c.input;
    }
}

TEST(Percent, RandomBytesRoundTripForAnyExtraSet) {
    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
        const std::string bytes = random_bytes(rng, rng() % 64);
        std::string extra = random_bytes(rng, rng() % 8);
        // percent_encode takes the set as a C string, which would end at the first zero byte.
        extra.erase(std::remove(extra.begin(), extra.end(), '\0'), extra.end());
        const std::string encoded = percent_encode(bytes, extra.c_str());
        // The decoders differ only on malformed escapes, and the encoder produces none because it
        // escapes % itself, so both must restore the input.
        EXPECT_EQ(bytes, percent_decode(encoded));
        EXPECT_EQ(bytes, percent_decode_lenient(encoded));
        // Characters of the escapes themselves aside, no extra character stays raw.
        for (const char c : extra) {
            // An escaped 4 is written %34 and so still contains a 4, which is why hex digits and %
            // are left out.
            if (static_cast<unsigned char>(c) < 0x80 &&
                !std::isxdigit(static_cast<unsigned char>(c)) && c != '%') {
                EXPECT_EQ(std::string::npos, encoded.find(c)) << "unescaped extra character";
            }
        }
    }
}

}  // namespace
}  // namespace tarvine
