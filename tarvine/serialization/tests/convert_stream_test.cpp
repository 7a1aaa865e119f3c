/*
 * Checks the conversion of serialized streams between text and binary, chiefly by comparing the
 * converter's output byte for byte with what the writer or encoder makes of the same content. The
 * converter's second argument picks the target, 0 for text and 1 for qxbf, while the source format
 * is recognized from the data. The identity tests share one object graph, written afresh in either
 * format by the fixture; the others use short literal streams or deep ones built by an encoder.
 * The remaining tests fix the nesting bound and the error texts.
 */
#include "tarvine/serialization/convert_stream.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "tarvine/core/error.hpp"
#include "tarvine/serialization/coder.hpp"
#include "tarvine/serialization/nesting.hpp"
#include "tarvine/serialization/tests/serialization_test_support.hpp"
#include "tarvine/testing/expect_error.hpp"

namespace tarvine::serialization_test {
namespace {

// A test may call corpus twice, once for each format, and compare the results, so the graph has to
// be the same on each call and leave sun_ unchanged.
class ConvertStream : public registry_running {
protected:
    // A graph with every kind of element: objects shared, in a cycle and static, every value
    // type, integral floats, texts that repeat and bytes.
    std::string corpus(bool binary) {
        std::string data;
        object_writer out(data, "corpus", binary);
        // The table has to be filled before the node that points at sun_ is written, so that sun_
        // goes out by name instead of inline.
        out.static_objects().add("sun", sun_);
        const managed_ptr loop = owned(new node(5.0));
        as_node(loop).next = loop;
        const managed_ptr full = owned(new record);
        auto& r = static_cast<record&>(*full);
        // Negative zero equals zero in a comparison, so only a byte-exact copy shows that its sign
        // survived.
        r.wide = -0.0;
        r.narrow = 1e15f;
        r.symbol = qstring("node");
        r.text = "multi\nline \xc3\xa9";
        r.small = -1;
        r.count = 1u << 31;
        // The values sit on both sides of the 8-bit and 16-bit limits, such as 127 and 128 or 255
        // and 256, where a change of integer width would show.
        r.matrix = {0, 1, -1, 127, 128, -128, -129, 255, 256, 32767, -32768, 7};
        r.message = istring("fmt");
        r.message.add_argument(istring("a"));
        // The writer first meets loop here, inside the record, so the later write_object(loop) has
        // to come out as a back reference.
        r.object = loop;
        out.write_object(full);
        out.write_object(owned(new node(0.5, sun_)));
        out.write_object(loop);
        out.write_object(managed_ptr());
        out.write("big", std::numeric_limits<std::int64_t>::min());
        out.write("inf", std::numeric_limits<double>::infinity());
        out.write("nan", std::numeric_limits<double>::quiet_NaN());
        const std::uint8_t run[] = {0, 127, 128, 255};
        out.write_bytes(run, 4);
        out.finish();
        // The node holds itself and would never be freed; the link is cut only after finish, when
        // the writer no longer needs the graph.
        as_node(loop).next.reset();
        return data;
    }

    static node& as_node(const managed_ptr& p) { return dynamic_cast<node&>(*p); }

    managed_ptr sun_ = owned(new node(1));
};

TEST_F(ConvertStream, BinaryToTextToBinaryIsTheIdentity) {
    const std::string binary = corpus(true);
    const std::string text = convert_serialization_stream(binary, 0);
    // The text is what the text writer makes of the same graph.
    EXPECT_EQ(text, corpus(false));
    EXPECT_EQ(convert_serialization_stream(text, 1), binary);
    EXPECT_EQ(convert_serialization_stream(binary, 1), binary);
}

TEST_F(ConvertStream, TextToBinaryToTextIsTheIdentity) {
    const std::string text = corpus(false);
    EXPECT_EQ(convert_serialization_stream(convert_serialization_stream(text, 1), 0), text);
    EXPECT_EQ(convert_serialization_stream(text, 0), text);
}

TEST_F(ConvertStream, KeepsTheIdAndTheVersion) {
    // 138 is 0x8A in the expected bytes: the copy carries the source's version over and does not
    // raise it to 142.
    const std::string old = "['old', 138, 1, ],";
    EXPECT_EQ(convert_serialization_stream(old, 1),
              signature + bytes({0xF3, 0xA3, 'o', 'l', 'd', 0x81, 0x8A, 0x01, 0xFF}));
    EXPECT_EQ(convert_serialization_stream(old, 0), "[\n  'old',\n  138,\n  1,\n],\n");
}

TEST_F(ConvertStream, FloatsStayFloats) {
    const std::string text =
        "['a', 142, 1e+100, 4.9406564584124654e-324, 1.7976931348623157e+308, -0.0, 5.0, inf, "
        "-inf, nan, -nan, ],";
    const double inf = std::numeric_limits<double>::infinity();
    const double expected[] = {1e100, 5e-324, std::numeric_limits<double>::max(), -0.0, 5.0,
                               inf,   -inf};
    const std::string binary = convert_serialization_stream(text, 1);
    // Reading the converted stream through a decoder tells a float element from an integer one,
    // which a comparison of values could not.
    const auto in = serialization_detail::open_decoder(binary, qstring("a"), "");
    for (const double value : expected) {
        ASSERT_TRUE(in->at_float()) << value;
        // Bits are compared because -0.0 == 0.0 would hide a lost sign.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(in->read_float()),
                  std::bit_cast<std::uint64_t>(value));
    }
    // The binary format keeps no sign for a not-a-number.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(in->at_float());
        EXPECT_TRUE(std::isnan(in->read_float()));
    }
    in->end_stream();
    EXPECT_EQ(convert_serialization_stream(binary, 0),
              "[\n  'a',\n  142,\n  1e+100,\n  4.9406564584124654e-324,\n"
              "  1.7976931348623157e+308,\n  -0.0,\n  5.0,\n  inf,\n  -inf,\n  nan,\n  nan,\n],\n");
}

TEST_F(ConvertStream, AnIntegralFloatWithoutAPointBecomesAnIntegerThatStillReadsAsAFloat) {
    // Without a point both elements are integers, so -0 becomes plain 0 and its sign is gone.
    const std::string binary = convert_serialization_stream("['a', 142, 5, -0, ],", 1);
    EXPECT_EQ(binary, qxbf_stream(bytes({0x05, 0x00, 0xFF})));
    const auto in = serialization_detail::open_decoder(binary, qstring("a"), "");
    EXPECT_EQ(in->read_float(), 5.0);
    EXPECT_EQ(in->read_float(), 0.0);
}

TEST_F(ConvertStream, AStrayEndStopsTheCopy) {
    // The first end closes the stream, so the 2 and the second end are dropped without an error.
    EXPECT_EQ(convert_serialization_stream("['a', 142, 1, ], 2, ],", 0),
              "[\n  'a',\n  142,\n  1,\n],\n");
    EXPECT_EQ(convert_serialization_stream(qxbf_stream(bytes({0x01, 0xFF, 0x02, 0xFF})), 1),
              qxbf_stream(bytes({0x01, 0xFF})));
}

// `depth` arrays and inline objects inside one another, by turns, around one integer, written
// straight by the encoder of the format.
std::string nested(int depth, int format) {
    // Odd levels are objects, so i / 2 numbers them 0, 1, 2 and so on without gaps. For depth 3
    // the result is an array, object 0, an array, then the 7.
    const auto out = serialization_detail::make_encoder(format, qstring("a"));
    for (int i = 0; i < depth; ++i) {
        if (i % 2 == 0)
            out->begin_array();
        else
            out->begin_inline_object(i / 2, qstring("node"));
    }
    out->write_int(7);
    // Levels close from the innermost outwards, so the parity test has to run over the same
    // indices backwards.
    for (int i = depth; i-- > 0;) {
        if (i % 2 == 0)
            out->end_array();
        else
            out->end_inline_object();
    }
    out->end_stream();
    return out->result();
}

TEST_F(ConvertStream, NestingDeeperThanTheBoundIsRefused) {
    constexpr int bound = serialization_detail::max_stream_nesting;
    constexpr int qxbf = serialization_detail::qxbf_format, text = 0;
    struct case_ {
        const char* name;
        int source;
        int target;
    };
    const case_ cases[] = {
        {"qxbf to text", qxbf, text},
        {"text to qxbf", text, qxbf},
        {"qxbf to qxbf", qxbf, qxbf},
        {"text to text", text, text},
    };
    // Indexed by format; the text at the bound is a few megabytes, so each is made once.
    const std::string at_bound[] = {nested(bound, text), nested(bound, qxbf)};
    const std::string beyond[] = {nested(bound + 1, text), nested(bound + 1, qxbf)};
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        // A stream exactly at the bound must still convert, and one level more must fail,
        // whichever of the two formats is read or written.
        EXPECT_EQ(convert_serialization_stream(at_bound[c.source], c.target), at_bound[c.target]);
        testing::expect_error<parse_error>(
            [&] { convert_serialization_stream(beyond[c.source], c.target); }, "Nesting too deep.");
    }
}

TEST_F(ConvertStream, TheDeepestTextTheWriterMakesIsCopied) {
    // Each text opens two arrays, its own and its argument list, and the writer refuses to nest
    // more than 1024 of them.
    istring deepest("leaf");
    // Starting at 1 leaves room for the leaf: 1023 wraps make 1024 texts, hence 2048 arrays, and
    // the converter's bound has to admit them all.
    for (int i = 1; i < serialization_detail::max_nesting; ++i) {
        istring outer("level");
        outer.add_argument(deepest);
        deepest = outer;
    }
    std::string binary, text;
    for (const bool to_binary : {true, false}) {
        object_writer out(to_binary ? binary : text, "a", to_binary);
        out.write_istring(deepest);
        out.finish();
    }
    EXPECT_EQ(convert_serialization_stream(binary, 0), text);
    EXPECT_EQ(convert_serialization_stream(text, 1), binary);
}

struct failure_case {
    const char* name;
    std::string source;
    int target;
    std::string message;
};

TEST_F(ConvertStream, Failures) {
    // The 0x80 with seven zero bytes is 2^63, one more than a signed 64-bit integer holds. In the
    // unclosed array the single ] closes the inner array, so the stream's own end is what the
    // reader misses. The name 'a b' is legal in binary, but its space cannot stand in a text field
    // name.
    const failure_case cases[] = {
        {"empty data", "", 0, "Attempt to read past end of stream."},
        {"unsigned beyond the signed range",
         qxbf_stream(bytes({0x88, 0x80, 0, 0, 0, 0, 0, 0, 0, 0xFF})), 0,
         "Positive integer out of range."},
        {"unknown word", "['a', 142, word, ],", 1, "Unrecognized element in serialization stream."},
        {"unknown lead byte", qxbf_stream(bytes({0xD0, 0xFF})), 0,
         "Unrecognized element in serialization stream."},
        {"objects numbered out of order", "['a', 142, &1 \"node\"( ), ],", 1,
         "Invalid object number"},
        {"unclosed array", "['a', 142, [ 1, ],", 1, "expected symbol ']'"},
        {"field name the text cannot hold", qxbf_stream(bytes({0xB3, 'a', ' ', 'b', 0x00, 0xFF})),
         0, "Invalid field name: 'a b'"},
    };
    for (const failure_case& c : cases) {
        EXPECT_EQ(error_text([&] { convert_serialization_stream(c.source, c.target); }), c.message)
            << c.name;
    }
}

}  // namespace
}  // namespace tarvine::serialization_test
