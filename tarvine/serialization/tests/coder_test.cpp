/*
 * Checks how a binary or text coder is chosen and that both carry the same elements. A round trip
 * writes through make_encoder and hands the result to open_decoder with the same stream id. Reads
 * follow the order of the writes, and the tests loop over format numbers so that the same
 * expectations apply to both kinds.
 */
#include "tarvine/serialization/coder.hpp"

#include <string>

#include <gtest/gtest.h>

#include "tarvine/core/error.hpp"
#include "tarvine/serialization/qxbf.hpp"
#include "tarvine/serialization/tests/serialization_test_support.hpp"
#include "tarvine/serialization/text_coder.hpp"

namespace tarvine::serialization_test {
namespace {

using namespace serialization_detail;

TEST(Coders, TheFirstByteChoosesTheDecoder) {
    // Text input opens with a bracket, a qxbf stream with its signature. Empty data has no first
    // byte to choose by, so the error is the one for reading past the end.
    const auto text = open_decoder("['a',142,],", qstring(), "");
    EXPECT_NE(dynamic_cast<text_decoder*>(text.get()), nullptr);
    const auto binary = open_decoder(qxbf_stream(bytes({0xFF})), qstring(), "");
    EXPECT_NE(dynamic_cast<qxbf_decoder*>(binary.get()), nullptr);
    EXPECT_EQ(error_text([] { open_decoder("", qstring(), ""); }),
              "Attempt to read past end of stream.");
}

TEST(Coders, FormatOneIsQxbfAndEveryOtherNumberText) {
    for (const int format : {1, 0, 2, -1}) {
        const auto out = make_encoder(format, qstring("a"));
        const bool binary = dynamic_cast<qxbf_encoder*>(out.get()) != nullptr;
        EXPECT_EQ(binary, format == qxbf_format) << format;
        // The stream is not closed first: the version is known once the decoder has been
        // constructed. 142 is the version expected when make_encoder is given none.
        EXPECT_EQ(open_decoder(out->result(), qstring("a"), "")->format_version(), 142);
    }
}

TEST(Coders, CountsStartAtZeroAndAreShared) {
    // A new coder counts zero references until the first intrusive_ptr takes it. The copy shares
    // the count stored in the object, which makes it 2.
    text_encoder* out = new text_encoder(qstring("a"));
    EXPECT_EQ(out->use_count(), 0u);
    boost::intrusive_ptr<encoder> first(out);
    boost::intrusive_ptr<encoder> second = first;
    EXPECT_EQ(out->use_count(), 2u);
}

// The text reader takes a field name as one lexer word: any other name would be split or
// dropped there, so neither encoder writes one.
TEST(Coders, BothEncodersRefuseFieldNamesThatAreNotOneWord) {
    for (const int format : {1, 0}) {
        for (const char* name : {"", "two words", "a-b", "a.b", "caf\xc3\xa9", "x\n", "'x'"}) {
            const auto out = make_encoder(format, qstring("a"));
            const std::string before = out->result();
            EXPECT_EQ(error_text([&] { out->write_field_name(qstring(name)); }),
                      std::string("Invalid field name: '") + name + "'")
                << format << " " << name;
            // The output already holds the stream's header, so comparing it with the earlier copy
            // shows that the refused name added nothing.
            EXPECT_EQ(out->result(), before);
        }
        const auto out = make_encoder(format, qstring("a"));
        // Letters of either case, digits and the underscore pass, and a digit may come first.
        out->write_field_name(qstring("Word_09"));
        out->write_field_name(qstring("9lives"));
        out->write_int(1);
        out->end_stream();
        const auto in = open_decoder(out->result(), qstring("a"), "");
        EXPECT_EQ(in->read_field_name(), qstring("Word_09"));
        EXPECT_EQ(in->read_field_name(), qstring("9lives"));
        EXPECT_EQ(in->read_int(), 1);
        in->end_stream();
    }
}

// Both formats carry the same elements: a stream of each kind reads back in either.
TEST(Coders, EveryElementReadsBackInBothFormats) {
    for (const int format : {1, 0}) {
        const auto out = make_encoder(format, qstring("s"));
        out->write_field_name(qstring("f"));
        out->write_symbol(qstring("sym"));
        out->write_string(qstring("str"));
        out->write_bool(true);
        out->write_bool(false);
        out->write_int(-70000);
        // One more than the largest signed 64-bit value, so it has to be read back with read_uint.
        out->write_uint(std::uint64_t{1} << 63);
        out->write_float(-2.5);
        out->write_null();
        out->begin_inline_object(0, qstring("cls"));
        out->write_object_reference(0);
        out->end_inline_object();
        out->begin_array();
        // These values lie on both sides of 127, the largest that qxbf stores in a single byte.
        // They are read back one by one as integers.
        const std::uint8_t run[] = {0, 128, 255};
        out->write_bytes(run, 3);
        out->end_array();
        out->end_stream();

        const auto in = open_decoder(out->result(), qstring("s"), "");
        // The read that follows must return the same name, which shows that peeking did not
        // consume it.
        EXPECT_EQ(in->peek_field_name(), qstring("f"));
        EXPECT_EQ(in->read_field_name(), qstring("f"));
        EXPECT_EQ(in->read_symbol(), qstring("sym"));
        EXPECT_EQ(in->read_string(), qstring("str"));
        EXPECT_TRUE(in->read_bool());
        EXPECT_FALSE(in->read_bool());
        EXPECT_EQ(in->read_int(), -70000);
        EXPECT_EQ(in->read_uint(), std::uint64_t{1} << 63);
        EXPECT_EQ(in->read_float(), -2.5);
        in->read_null();
        EXPECT_EQ(in->begin_inline_object(0), qstring("cls"));
        EXPECT_EQ(in->read_object_reference(), 0);
        // True while the end marker is still unread; end_inline_object then consumes it.
        EXPECT_TRUE(in->at_end());
        in->end_inline_object();
        in->begin_array();
        EXPECT_EQ(in->read_uint(), 0u);
        EXPECT_EQ(in->read_uint(), 128u);
        // A non-negative integer may be read as signed or unsigned, whichever way it was written.
        EXPECT_EQ(in->read_int(), 255);
        in->end_array();
        EXPECT_TRUE(in->at_end());
        in->end_stream();
    }
}

}  // namespace
}  // namespace tarvine::serialization_test
