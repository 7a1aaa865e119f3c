/*
 * Checks the binary qxbf encoder and decoder byte by byte. Encoder tests write elements behind a
 * header with id "a" and compare the bytes after it; those bytes then go through a decoder and
 * must give the values back. Other tests feed the decoder hand-built bytes: longer forms of a
 * number, single lead bytes for the probes, and broken input with the message it must raise.
 * Elements have to be read in the order they were written, because the decoder numbers texts as it
 * meets them.
 */
#include "tarvine/serialization/qxbf.hpp"

#include <bit>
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
using serialization_detail::qxbf_decoder;
using serialization_detail::qxbf_encoder;

// What an encoder wrote after the header of a stream with id "a".
std::string content_of(const qxbf_encoder& out) {
    // The cut is at byte 17: 12 signature bytes, F3, A1 61 and 81 8E. A longer id would leave part
    // of the header in the result.
    return out.result().substr(qxbf_stream("").size());
}

// F3 opens the top-level array, A1 61 is the one-byte symbol 'a', 81 8E is the integer 142 with
// one magnitude byte, and FF is the mark that end_stream adds. No version is passed, so 142 is the
// encoder's default.
TEST(QxbfEncoder, EmptyStreamIsSignatureArrayIdVersionAndEnd) {
    qxbf_encoder out(qstring("a"));
    out.end_stream();
    EXPECT_EQ(out.result(), signature + bytes({0xF3, 0xA1, 0x61, 0x81, 0x8E, 0xFF}));
}

TEST(QxbfEncoder, KeepsTheVersionItIsGiven) {
    qxbf_encoder out(qstring("a"), 138);
    EXPECT_EQ(out.result(), signature + bytes({0xF3, 0xA1, 0x61, 0x81, 0x8A}));
    // The stream has no end marker, yet the decoder accepts it: the constructor needs the header
    // alone, and the empty expected id turns the id comparison off.
    EXPECT_EQ(qxbf_decoder(out.result(), qstring(), "").format_version(), 138);
}

struct integer_case {
    std::int64_t value;
    std::string encoded;
};

// 0 to 127 are a single byte. A larger value is hex 80 plus its byte count, then the bytes,
// highest first: 256 is 82 01 00. A negative v is stored as -1 - v behind 90 plus the count, so -1
// is 90 with no bytes and -257 is 92 01 00. The minimum fits as well, since -1 - min equals max.
TEST(Qxbf, IntegersAreCanonicalAndReadBack) {
    const integer_case cases[] = {
        {0, bytes({0x00})},
        {127, bytes({0x7F})},
        {128, bytes({0x81, 0x80})},
        {256, bytes({0x82, 0x01, 0x00})},
        {-1, bytes({0x90})},
        {-2, bytes({0x91, 0x01})},
        {-256, bytes({0x91, 0xFF})},
        {-257, bytes({0x92, 0x01, 0x00})},
        {std::numeric_limits<std::int64_t>::max(),
         bytes({0x88, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {std::numeric_limits<std::int64_t>::min(),
         bytes({0x98, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
    };
    for (const integer_case& c : cases) {
        qxbf_encoder out(qstring("a"));
        out.write_int(c.value);
        EXPECT_EQ(content_of(out), c.encoded) << c.value;
        qxbf_decoder in(qxbf_stream(c.encoded), qstring("a"), "");
        EXPECT_TRUE(in.at_integer());
        EXPECT_EQ(in.read_int(), c.value);
    }
}

TEST(Qxbf, UnsignedIntegersTakeTheLongestFormAboveTheSignedRange) {
    qxbf_encoder out(qstring("a"));
    // 2^63 is one above the signed maximum, so it needs the top bit of all eight bytes. read_uint
    // gives it back, while read_int must refuse the same bytes.
    out.write_uint(std::uint64_t{1} << 63);
    out.write_byte(200);
    const std::uint8_t run[] = {1, 255};
    // A run has no length or frame of its own: its bytes become separate integers, 1 as 01 and 255
    // as 81 FF. A run of length 0 leaves no trace in the stream.
    out.write_bytes(run, 2);
    out.write_bytes(run, 0);
    EXPECT_EQ(content_of(out),
              bytes({0x88, 0x80, 0, 0, 0, 0, 0, 0, 0, 0x81, 200, 0x01, 0x81, 0xFF}));

    qxbf_decoder in(qxbf_stream(content_of(out)), qstring("a"), "");
    EXPECT_EQ(in.read_uint(), std::uint64_t{1} << 63);
    EXPECT_EQ(in.read_int(), 200);
    EXPECT_EQ(in.read_uint(), 1u);
    EXPECT_EQ(in.read_uint(), 255u);
    EXPECT_TRUE(in.at_end());
}

// The decoder takes more forms than the canonical one. 80 has a count of zero bytes and means 0,
// and leading zero bytes are harmless, so 83 00 00 05 is 5. After 8F or 9F the count is an integer
// of its own: 8F 02 01 00 is 256, 8F 81 01 07 has its count written as 81 01, and 9F 01 05 is -1 -
// 5 = -6.
TEST(QxbfDecoder, AcceptsEveryIntegerForm) {
    const integer_case cases[] = {
        {0, bytes({0x80})},
        {256, bytes({0x8F, 0x02, 0x01, 0x00})},
        {5, bytes({0x83, 0x00, 0x00, 0x05})},
        {-1, bytes({0x9F, 0x00})},
        {-6, bytes({0x9F, 0x01, 0x05})},
        {7, bytes({0x8F, 0x81, 0x01, 0x07})},
    };
    for (const integer_case& c : cases) {
        qxbf_decoder in(qxbf_stream(c.encoded), qstring("a"), "");
        EXPECT_EQ(in.read_int(), c.value) << ::testing::PrintToString(c.encoded);
        EXPECT_TRUE(in.at_end());
    }
}

struct float_case {
    double value;
    std::string encoded;
};

// E4 (positive) or E5 (negative) is followed by two integers: the exponent of two, for a number
// scaled to 1.xxx, and the fraction. The fraction bits are left-aligned in bytes and stored lowest
// byte first, so trailing zero bytes become leading ones and drop out: 1.5 needs just the byte 80.
// For 0.1 the exponent is -4 (91 03) and 99 99 99 99 99 99 A0 appears reversed. The smallest
// subnormal, 2^-1074, is scaled in the same way.
TEST(Qxbf, FloatsAreExponentAndReversedFraction) {
    const double inf = std::numeric_limits<double>::infinity();
    const float_case cases[] = {
        {1.0, bytes({0xE4, 0x00, 0x00})},
        {1.5, bytes({0xE4, 0x00, 0x81, 0x80})},
        {3.0, bytes({0xE4, 0x01, 0x81, 0x80})},
        {0.5, bytes({0xE4, 0x90, 0x00})},
        {-2.0, bytes({0xE5, 0x01, 0x00})},
        {0.0, bytes({0xF9})},
        {-0.0, bytes({0xFA})},
        {inf, bytes({0xF7})},
        {-inf, bytes({0xF8})},
        {0.1, bytes({0xE4, 0x91, 0x03, 0x87, 0xA0, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99})},
        {std::numeric_limits<double>::denorm_min(), bytes({0xE4, 0x92, 0x04, 0x31, 0x00})},
    };
    for (const float_case& c : cases) {
        qxbf_encoder out(qstring("a"));
        out.write_float(c.value);
        EXPECT_EQ(content_of(out), c.encoded) << c.value;
        qxbf_decoder in(qxbf_stream(c.encoded), qstring("a"), "");
        EXPECT_TRUE(in.at_float());
        // Bits are compared because -0.0 == 0.0 holds, so a lost sign would pass a plain
        // comparison.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(in.read_float()),
                  std::bit_cast<std::uint64_t>(c.value))
            << c.value;
    }
}

TEST(Qxbf, EveryNotANumberIsOneByteAndReadsAsAQuietNotANumber) {
    // Sign and payload do not survive: a negative one and one with payload bits 123 both become
    // FB, and FB reads back as one fixed bit pattern.
    for (const double nan :
         {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
          std::bit_cast<double>(std::uint64_t{0x7FF0000000000123})}) {
        qxbf_encoder out(qstring("a"));
        out.write_float(nan);
        EXPECT_EQ(content_of(out), bytes({0xFB}));
    }
    qxbf_decoder in(qxbf_stream(bytes({0xFB})), qstring("a"), "");
    EXPECT_EQ(std::bit_cast<std::uint64_t>(in.read_float()), 0x7FF8000000000000u);
}

TEST(QxbfDecoder, ReadsIeeeFloatsAndIntegersAsFloats) {
    // Older writers stored integral floats as integers.
    qxbf_decoder in(qxbf_stream(bytes({0xE8, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0, 0x05, 0x90})),
                    qstring("a"), "");
    // E8 is followed by the eight bytes of an IEEE double, highest first: 3F F8 and zeros are 1.5.
    // The 05 and 90 behind it are ordinary integers that read_float converts.
    EXPECT_EQ(in.read_float(), 1.5);
    EXPECT_EQ(in.read_float(), 5.0);
    EXPECT_EQ(in.read_float(), -1.0);
}

TEST(Qxbf, TextsShareOneTableWhateverTheirKind) {
    // The stream id "a" took number 0 in the header, so "x" is number 1.
    qxbf_encoder out(qstring("a"));
    // Only the first "x" is spelled out, as B1 78. The symbol (E0) and the string (E2) after it
    // give number 1, so the lead byte carries the kind and the table just the text.
    out.write_field_name(qstring("x"));
    out.write_symbol(qstring("x"));
    out.write_string(qstring("x"));
    out.write_symbol(qstring("a"));
    EXPECT_EQ(content_of(out), bytes({0xB1, 0x78, 0xE0, 0x01, 0xE2, 0x01, 0xE0, 0x00}));

    // A reference resolves only after the decoder has read the text itself: its table starts with
    // the id and grows during reading.
    qxbf_decoder in(qxbf_stream(content_of(out)), qstring("a"), "");
    EXPECT_EQ(in.read_field_name(), qstring("x"));
    EXPECT_EQ(in.read_symbol(), qstring("x"));
    EXPECT_EQ(in.read_string(), qstring("x"));
    EXPECT_EQ(in.read_symbol(), qstring("a"));
}

// The low four bits of the lead byte hold a length up to 14, so fourteen bytes take AE. F in those
// bits means that the length follows as an integer: CF 0F for fifteen.
TEST(Qxbf, FifteenByteTextsTakeTheLongLengthForm) {
    const std::string fourteen(14, 'k');
    const std::string fifteen(15, 'f');
    qxbf_encoder out(qstring("a"));
    out.write_symbol(qstring(fourteen));
    out.write_string(qstring(fifteen));
    EXPECT_EQ(content_of(out), bytes({0xAE}) + fourteen + bytes({0xCF, 0x0F}) + fifteen);

    // The long form is read for short texts too.
    qxbf_decoder in(qxbf_stream(content_of(out) + bytes({0xBF, 0x01, 'z'})), qstring("a"), "");
    EXPECT_EQ(in.read_symbol(), qstring(fourteen));
    EXPECT_EQ(in.read_string(), qstring(fifteen));
    EXPECT_EQ(in.read_field_name(), qstring("z"));
}

TEST(QxbfDecoder, PeekingAFieldNameConsumesNothingAndAddsNoText) {
    // E1 01 is a reference to "n", number 1 after the id, so the two reads take two different
    // elements with the same text.
    qxbf_decoder in(qxbf_stream(bytes({0xB1, 'n', 0xE1, 0x01, 0xFF})), qstring("a"), "");
    EXPECT_EQ(in.peek_field_name(), qstring("n"));
    EXPECT_EQ(in.peek_field_name(), qstring("n"));
    EXPECT_EQ(in.read_field_name(), qstring("n"));
    EXPECT_EQ(in.read_field_name(), qstring("n"));
    in.end_stream();
}

TEST(QxbfDecoder, EmptyIdAcceptsAnyId) {
    const qxbf_decoder in(qxbf_stream(bytes({0xFF})), qstring(), "");
    EXPECT_EQ(in.stream_id(), qstring("a"));
    EXPECT_EQ(in.format_version(), 142);
}

TEST(QxbfDecoder, EmptyContentIsAtEndRightAfterTheHeader) {
    qxbf_decoder in(qxbf_stream(bytes({0xFF})), qstring("a"), "");
    // at_end looks without consuming, so the FF is still there for end_stream.
    EXPECT_TRUE(in.at_end());
    in.end_stream();
    // A truncated stream is at its end as well, but its end marker is missing.
    qxbf_decoder truncated(qxbf_stream(""), qstring("a"), "");
    EXPECT_TRUE(truncated.at_end());
    EXPECT_EQ(error_text([&] { truncated.end_stream(); }), "Attempt to read past end of stream.");
}

// Which probe answers true for each lead byte; every other probe answers false.
TEST(QxbfDecoder, ProbesLookAtTheLeadByteOnly) {
    using probe = bool (decoder::*)() const;
    struct lead_range {
        int first, last;
    };
    struct probe_case {
        const char* name;
        probe test;
        std::initializer_list<lead_range> leads;
    };
    // Leads D0 to DF, E6, E7, E9 to EF, F4, F5 and FC to FE are in no range, so every probe must
    // be false for them. A true probe does not promise a readable element: at_integer holds for
    // 89, which read_uint rejects.
    const probe_case probes[] = {
        {"at_null", &decoder::at_null, {{0xF0, 0xF0}}},
        {"at_string", &decoder::at_string, {{0xE2, 0xE2}, {0xC0, 0xCF}}},
        {"at_object_reference", &decoder::at_object_reference, {{0xE3, 0xE3}}},
        {"at_inline_object", &decoder::at_inline_object, {{0xF6, 0xF6}}},
        {"at_array", &decoder::at_array, {{0xF3, 0xF3}}},
        {"at_field_name", &decoder::at_field_name, {{0xE1, 0xE1}, {0xB0, 0xBF}}},
        {"at_symbol", &decoder::at_symbol, {{0xE0, 0xE0}, {0xA0, 0xAF}}},
        {"at_integer", &decoder::at_integer, {{0x00, 0x9F}}},
        {"at_bool", &decoder::at_bool, {{0xF1, 0xF2}}},
        {"at_float", &decoder::at_float, {{0xE4, 0xE5}, {0xE8, 0xE8}, {0xF7, 0xFB}}},
        {"at_end", &decoder::at_end, {{0xFF, 0xFF}}},
    };
    for (int lead = 0; lead < 256; ++lead) {
        const qxbf_decoder in(qxbf_stream(bytes({lead})), qstring("a"), "");
        for (const probe_case& p : probes) {
            bool expected = false;
            for (const lead_range& r : p.leads)
                expected = expected || (lead >= r.first && lead <= r.last);
            EXPECT_EQ((in.*p.test)(), expected) << p.name << " at " << lead;
        }
    }
    // With no byte left the probes must still answer instead of raising, and at_end is the one
    // that is true.
    const qxbf_decoder at_end_of_data(qxbf_stream(""), qstring("a"), "");
    for (const probe_case& p : probes)
        EXPECT_EQ((at_end_of_data.*p.test)(), p.test == &decoder::at_end) << p.name;
}

TEST(QxbfDecoder, EveryFailureHasItsMessage) {
    // A symbol whose length has all 64 bits set. Adding it to the read position would wrap around,
    // so a length has to be compared with the bytes that remain.
    const std::string long_text_length =
        bytes({0xAF, 0x88, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    // Each 8F asks for a count that is again 8F. The second one must be refused; following the
    // chain by recursion would take a stack level per byte.
    const std::string nested_counts(100000, static_cast<char>(0x8F));
    const auto nothing = [](decoder&) {};
    // Several cases sit one step past a limit: 85 01 00 00 00 00 is 2^32, and 98 80 with zeros is
    // one below the 64-bit minimum. A signature cut short counts as missing data, while a wrong
    // byte in it has its own message. String number 1 is invalid because the table holds just the
    // id, number 0.
    expect_failures<qxbf_decoder>({
        {"data ends in the signature", signature.substr(0, 11), nothing,
         "Attempt to read past end of stream."},
        {"empty data", "", nothing, "Attempt to read past end of stream."},
        {"fifth byte differs", "qxbfX" + signature.substr(5), nothing,
         "Failed to find qxbf signature"},
        {"no top-level array", signature + bytes({0xF6}), nothing, "Not an array."},
        {"another id", signature + bytes({0xF3, 0xA1, 'b', 0x81, 0x8E}), nothing,
         "serialization id mismatch"},
        {"version beyond 32 bits", signature + bytes({0xF3, 0xA1, 'a', 0x85, 1, 0, 0, 0, 0}),
         nothing, "Integer out of range."},
        {"end", qxbf_stream(bytes({0x00})), [](decoder& d) { d.end_array(); },
         "Not an end marker."},
        {"object reference", qxbf_stream(bytes({0xF0})),
         [](decoder& d) { d.read_object_reference(); }, "Not an object reference."},
        {"object number beyond 32 bits", qxbf_stream(bytes({0xE3, 0x85, 1, 0, 0, 0, 0})),
         [](decoder& d) { d.read_object_reference(); }, "Integer out of range."},
        {"null", qxbf_stream(bytes({0xF1})), [](decoder& d) { d.read_null(); }, "Not null."},
        {"float", qxbf_stream(bytes({0xF0})), [](decoder& d) { d.read_float(); },
         "Not a floating point value."},
        {"float exponent beyond 32 bits", qxbf_stream(bytes({0xE4, 0x85, 1, 0, 0, 0, 0, 0x00})),
         [](decoder& d) { d.read_float(); }, "Integer out of range."},
        {"nine-byte count", qxbf_stream(bytes({0x8F, 0x09})), [](decoder& d) { d.read_int(); },
         "Integer out of range."},
        {"unused lead 89", qxbf_stream(bytes({0x89})), [](decoder& d) { d.read_uint(); },
         "Integer out of range."},
        {"long count of a long count", qxbf_stream(bytes({0x8F, 0x8F, 0x01, 0x01, 0x05})),
         [](decoder& d) { d.read_int(); }, "Integer out of range."},
        {"100000 nested long counts", qxbf_stream(nested_counts), [](decoder& d) { d.read_int(); },
         "Integer out of range."},
        {"integer", qxbf_stream(bytes({0xF0})), [](decoder& d) { d.read_int(); },
         "Not an integer."},
        {"negative unsigned", qxbf_stream(bytes({0x90})), [](decoder& d) { d.read_uint(); },
         "Negative integer in unsigned context."},
        {"negative count", qxbf_stream(bytes({0x8F, 0x90})), [](decoder& d) { d.read_int(); },
         "Negative integer in unsigned context."},
        {"bool", qxbf_stream(bytes({0x00})), [](decoder& d) { d.read_bool(); }, "Not a boolean."},
        {"negative beyond 64 bits", qxbf_stream(bytes({0x98, 0x80, 0, 0, 0, 0, 0, 0, 0})),
         [](decoder& d) { d.read_int(); }, "Negative integer out of range."},
        {"positive beyond 63 bits", qxbf_stream(bytes({0x88, 0x80, 0, 0, 0, 0, 0, 0, 0})),
         [](decoder& d) { d.read_int(); }, "Positive integer out of range."},
        {"string number past the table", qxbf_stream(bytes({0xE1, 0x01})),
         [](decoder& d) { d.read_field_name(); }, "Invalid string reference."},
        {"string", qxbf_stream(bytes({0xA1, 'x'})), [](decoder& d) { d.read_string(); },
         "Not a string."},
        {"text length past the data", qxbf_stream(bytes({0xC5, 'a', 'b'})),
         [](decoder& d) { d.read_string(); }, "Attempt to read past end of stream."},
        {"text length 2^64 - 1", qxbf_stream(long_text_length), [](decoder& d) { d.read_symbol(); },
         "Attempt to read past end of stream."},
        {"inline object", qxbf_stream(bytes({0xF3})), [](decoder& d) { d.begin_inline_object(0); },
         "Not an inline object."},
        {"array", qxbf_stream(bytes({0xF6})), [](decoder& d) { d.begin_array(); }, "Not an array."},
        {"field name", qxbf_stream(bytes({0xB1, 'y'})),
         [](decoder& d) { d.expect_field_name(qstring("x")); }, "unexpected field name:x"},
        {"past the end", qxbf_stream(""), [](decoder& d) { d.read_bool(); },
         "Attempt to read past end of stream."},
    });
}

TEST(QxbfDecoder, FailuresNameTheStreamAndThePositionAfterTheLeadByte) {
    qxbf_decoder in(qxbf_stream(bytes({0x00, 0xF0})), qstring("a"), "saves/one.qx");
    // The header fills positions 0 to 16, 00 is at 17 and F0 at 18. read_bool has taken the F0
    // when it fails, so the position is 19.
    in.read_int();
    try {
        in.read_bool();
        FAIL() << "no error";
    } catch (const parse_error& e) {
        EXPECT_EQ(testing::info_or<file_name_info>(e, ""), "saves/one.qx");
        EXPECT_EQ(testing::info_or<stream_pos_info>(e, -1), 19);
        EXPECT_EQ(testing::info_or<error_description>(e, ""), "Not a boolean.");
    }
}

}  // namespace
}  // namespace tarvine::serialization_test
