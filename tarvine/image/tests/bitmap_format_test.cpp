/*
 * Pins down the engine bitmap format in both directions. Bytes built by hand fix the layout, round
 * trips cover sizes up to the limit, and malformed files must fail with an exact message and byte
 * position. `header` makes the 28 bytes that precede the pixels; the tests append pixels to it,
 * cut it short or change one value to reach a particular check of the decoder.
 */
#include "tarvine/image/bitmap_format.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvine/core/error.hpp"
#include "tarvine/image/tests/codec_test_support.hpp"

namespace tarvine {
namespace {

using pixel_array = multi_array<unsigned int, 2>;
using testing::byte_builder;
using testing::expect_parse_error;

// The explicit length keeps the closing zero as the sixteenth byte; built from the literal alone,
// the string would stop after 15.
const std::string signature("Quorvell bitmap\0", 16);

std::string header(std::uint32_t width, std::uint32_t height, std::uint32_t version = 0) {
    return byte_builder().text(signature).u32(version).u32(width).u32(height).bytes;
}

TEST(BitmapFormat, FileLayout) {
    pixel_array image(2, 2);
    image.elements = {0x00112233, 0xFF000000, 0x80A0B0C0, 0x01020304};
    const std::string file = encode_bitmap(image);
    EXPECT_EQ(file, byte_builder()
                        .text(header(2, 2))
                        .u32(0x00112233)
                        .u32(0xFF000000)
                        .u32(0x80A0B0C0)
                        .u32(0x01020304)
                        .bytes);
    // 28 bytes of header and 4 pixels of 4 bytes each.
    EXPECT_EQ(file.size(), 44u);
    EXPECT_EQ(decode_bitmap(file), image);
}

TEST(BitmapFormat, SizesRoundTrip) {
    struct case_ {
        std::int32_t width, height;
    };
    // 131071 is the largest side accepted; pairing it with 0 reaches that limit without storing a
    // pixel. The sizes with one side 0 also show that the other side survives the trip.
    for (const case_& c : {case_{0, 0}, case_{3, 0}, case_{0, 5}, case_{131071, 0}, case_{1, 7}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        pixel_array image(c.width, c.height);
        for (std::size_t i = 0; i < image.elements.size(); ++i)
            image.elements[i] = static_cast<unsigned int>(i * 0x01010101u);
        const std::string file = encode_bitmap(image);
        EXPECT_EQ(file.size(), 28 + 4 * image.elements.size());
        const pixel_array back = decode_bitmap(file);
        EXPECT_EQ(back, image);
        EXPECT_EQ(back.x1, c.width);
        EXPECT_EQ(back.y1, c.height);
    }
}

TEST(BitmapFormat, DecodingFailures) {
    const std::string two_pixels = header(2, 1) + std::string(8, '\x7F');
    // The 15 letters are read as one block, so a shorter file fails at 0, and the terminator is a
    // separate read at 15. The version is refused at 20, before the sizes, which are judged
    // together at 28. In 131071 x 131071 each side is within its limit, but the product does not
    // fit in 32 bits.
    const testing::parse_failure cases[] = {
        {"empty", "", "Read past end of stream.", 0},
        {"short", "Quorvell", "Read past end of stream.", 0},
        {"signature alone", signature.substr(0, 15), "Read past end of stream.", 15},
        {"other signature", "Quorvell bitmaX" + header(0, 0).substr(15), "Not a quorvell bitmap.",
         15},
        {"signature not ended by 0", "Quorvell bitmap!" + header(0, 0).substr(16),
         "Not a quorvell bitmap.", 16},
        {"version 1", header(0, 0, 1), "Unsupported bitmap version.", 20},
        {"width 131072", header(131072, 0), "Unreasonably large bitmap.", 28},
        {"height 131072", header(0, 131072), "Unreasonably large bitmap.", 28},
        {"width -1", header(0xFFFFFFFF, 1), "Unreasonably large bitmap.", 28},
        {"more pixels than an image holds", header(131071, 131071), "Unreasonably large bitmap.",
         28},
        {"one byte missing", two_pixels.substr(0, two_pixels.size() - 1),
         "Read past end of stream.", 28},
        {"one byte extra", two_pixels + "x", "Extra data past end of bitmap.", 36},
    };
    testing::expect_parse_failures(decode_bitmap, cases, "Anonymous bitmap");
}

TEST(BitmapFormat, WriterRefusesWhatTheReaderRefuses) {
    // The other side is 0, so it is the limit on a side and not the number of pixels that fails
    // here.
    testing::expect_error<data_error>([] { encode_bitmap(pixel_array(131072, 0)); },
                                      "Unreasonably large bitmap.");
    testing::expect_error<data_error>([] { encode_bitmap(pixel_array(0, 131072)); },
                                      "Unreasonably large bitmap.");
}

}  // namespace
}  // namespace tarvine
