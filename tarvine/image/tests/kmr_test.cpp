/*
 * Checks the decoder for kmr files, which hold a 4-byte signature, width and height, and then
 * 16-bit pixels from the top row down. The tests append pixels to `kmr_header` and compare the
 * decoded picture, or expect a parse error for damaged files and a length error for impossible
 * sizes.
 */
#include "tarvine/image/kmr.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tarvine/image/tests/codec_test_support.hpp"

namespace tarvine {
namespace {

using pixel_array = multi_array<unsigned int, 2>;
using testing::byte_builder;
using testing::expect_parse_error;

// Returns the builder rather than its bytes so that callers can chain pixels onto the 12-byte
// header.
byte_builder kmr_header(std::int32_t width, std::int32_t height) {
    return byte_builder().text("KMR\x10").u32(width).u32(height);
}

TEST(Kmr, ValuesExpandTo8BitChannels) {
    struct case_ {
        std::uint32_t value;
        unsigned int pixel;
    };
    // Bits are split 5-6-5 from red down to blue. For 0x8401 that gives 16 * 255 / 31 = 131, 32 *
    // 255 / 63 = 129 and 255 / 31 = 8, or 0x83, 0x81 and 0x08.
    const case_ cases[] = {
        {0xFFFF, 0x00FFFFFF},
        {0x07E0, 0x0000FF00},
        {0xF800, 0x00FF0000},
        {0x001F, 0x000000FF},
        {0x0000, 0x00000000},
        // Red 16 of 31, green 32 of 63, blue 1 of 31, each scaled and truncated.
        {0x8401, 0x00838108},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.value);
        const pixel_array image = decode_kmr(kmr_header(1, 1).u16(c.value).bytes);
        EXPECT_EQ(image(0, 0), c.pixel);
    }
}

TEST(Kmr, RowsFromTheTopAndTrailingBytesIgnored) {
    const pixel_array image = decode_kmr(
        kmr_header(2, 2).u16(0xF800).u16(0x07E0).u16(0x001F).u16(0xFFFF).text("trailing").bytes);
    pixel_array expected(2, 2);
    expected.elements = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
    EXPECT_EQ(image, expected);
}

TEST(Kmr, NoPixelsWhateverFollows) {
    for (const auto& [width, height] : {std::pair{0, 7}, std::pair{7, 0}}) {
        const pixel_array image = decode_kmr(kmr_header(width, height).text("anything").bytes);
        EXPECT_TRUE(image.elements.empty());
        EXPECT_EQ(image.x1, width);
        EXPECT_EQ(image.y1, height);
    }
}

TEST(Kmr, DecodingFailures) {
    // The pixels are checked as one block, so 3 bytes out of 4 fail at 12, where the block begins.
    // 46340 squared is 2147395600, just under 2^31, so that size is accepted and the absent pixels
    // cause the error.
    const testing::parse_failure cases[] = {
        {"other signature", byte_builder().text("KMR\x11").u32(1).u32(1).u16(0).bytes,
         "Not a kmr image file.", 4},
        {"short header", kmr_header(1, 1).bytes.substr(0, 10), "Read past end of stream.", 8},
        {"one byte missing", kmr_header(2, 1).u16(0).u8(0).bytes, "Read past end of stream.", 12},
        {"46340 x 46340 without pixels", kmr_header(46340, 46340).bytes, "Read past end of stream.",
         12},
    };
    testing::expect_parse_failures(decode_kmr, cases);
}

// The product of -2 and -3 is a harmless 6, so the sides must be checked one by one, while 65536 x
// 32768 is exactly 2^31, one more than a signed 32-bit count can hold.
TEST(Kmr, SizesNoImageHoldsAreLengthErrors) {
    // Before the pixels are looked for: the array's own refusal of such sizes.
    for (const auto& [width, height] :
         {std::pair{-1, 1}, std::pair{1, -1}, std::pair{-2, -3}, std::pair{65536, 32768}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        EXPECT_THROW(decode_kmr(kmr_header(width, height).bytes), std::length_error);
    }
}

}  // namespace
}  // namespace tarvine
