/*
 * Checks the w7t codec by building files byte by byte and comparing them with what the encoder
 * writes and the decoders read. One-pixel images pin the colour and transparency conversion,
 * images with a side of 0 pin the header alone, and damaged copies of a good file pin the message
 * and stream position of a failure.
 */
#include "tarvine/image/w7t.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tarvine/core/error.hpp"
#include "tarvine/image/tests/codec_test_support.hpp"

namespace tarvine {
namespace {

using pixel_array = multi_array<unsigned int, 2>;
using testing::byte_builder;
using testing::expect_parse_error;

// Makes the 16 header bytes: 4 of signature, two zero values of 4 and two sides of 2. The explicit
// length 4 keeps the 0 after the letters, which a plain C string would drop.
byte_builder w7t_header(std::uint32_t width, std::uint32_t height) {
    return byte_builder().text(std::string("w7t\0", 4)).u32(0).u32(0).be16(width).be16(height);
}

pixel_array one_pixel(unsigned int pixel) {
    pixel_array image(1, 1);
    image(0, 0) = pixel;
    return image;
}

TEST(W7t, OnePixelFile) {
    // Red 255 keeps 31, green 128 keeps 16 and blue stays 0, so the value is 31 << 10 | 16 << 5,
    // which is 0x7E00.
    const std::string file = encode_w7t(one_pixel(0x00FF8000));
    EXPECT_EQ(file, w7t_header(1, 1).u16(0x7E00).bytes);
    EXPECT_EQ(file.size(), 18u);
    // Green 16 of 31 becomes 131.
    EXPECT_EQ(decode_w7t(file)(0, 0), 0x00FF8300u);
}

TEST(W7t, AnyTransparencyIsWrittenAsTheTransparentValue) {
    // An alpha of 1 is the smallest that counts as transparent; the colour below it is lost.
    for (unsigned int pixel : {0x01FFFFFFu, 0x80123456u, 0xFE000000u, 0xFF000000u}) {
        SCOPED_TRACE(pixel);
        const std::string file = encode_w7t(one_pixel(pixel));
        EXPECT_EQ(file.substr(16), std::string("\x00\x80", 2));
        EXPECT_EQ(decode_w7t(file)(0, 0), 0xFF000000u);
    }
}

TEST(W7t, EveryValueSurvivesDecodingAndEncoding) {
    // Every colour and the transparent value; any value with bit 15 set reads as transparent.
    pixel_array expected(0x8001, 1);
    byte_builder file = w7t_header(0x8001, 1);
    for (std::uint32_t v = 0; v <= 0x8000; ++v)
        file.u16(v);
    const pixel_array image = decode_w7t(file.bytes);
    EXPECT_EQ(encode_w7t(image), file.bytes);
    EXPECT_EQ(image(0x8000, 0), 0xFF000000u);
    EXPECT_EQ(decode_w7t(w7t_header(1, 1).u16(0xFFFF).bytes)(0, 0), 0xFF000000u);
}

TEST(W7t, SidesAreBigEndianAndLimitedTo16Bits) {
    // With a side of 0 the file ends after its header, so the bytes from offset 12 are just the
    // two sides.
    EXPECT_EQ(encode_w7t(pixel_array(0x0102, 0)).substr(12), std::string("\x01\x02\x00\x00", 4));
    EXPECT_EQ(encode_w7t(pixel_array(0, 65535)).substr(12), std::string("\x00\x00\xFF\xFF", 4));
    const pixel_array wide = decode_w7t(w7t_header(65535, 0).bytes);
    EXPECT_EQ(wide.x1, 65535);
    // The header would lose the higher bits, and the file would not read back.
    for (const pixel_array& image : {pixel_array(65536, 0), pixel_array(0, 65536)})
        testing::expect_error<data_error>([&] { encode_w7t(image); }, "Image too large for w7t.");
}

TEST(W7t, DecodingFailures) {
    const std::string good = w7t_header(1, 1).u16(0).bytes;
    const auto with = [&good](std::size_t at, char value) {
        std::string bytes = good;
        bytes[at] = value;
        return bytes;
    };
    // A wrong value is reported after it has been read, so a bad byte 5 gives position 8, the end
    // of its uint32. Missing pixels give 16, because none of them are consumed.
    const testing::parse_failure cases[] = {
        {"other signature", with(1, '8'), "Not an w7t image file.", 3},
        {"byte 3 not 0", with(3, '\x01'), "Not an w7t image file.", 4},
        {"first reserved value", with(5, '\x01'), "Invalid w7t header.", 8},
        {"second reserved value", with(11, '\x01'), "Invalid w7t header.", 12},
        {"short header", good.substr(0, 15), "Read past end of stream.", 15},
        {"one byte missing", good.substr(0, 17), "Read past end of stream.", 16},
        {"65535 x 32767 without pixels", w7t_header(65535, 32767).bytes, "Read past end of stream.",
         16},
    };
    testing::expect_parse_failures(decode_w7t, cases);
    // 65535 x 32767 is 2147385345 pixels and fits a signed 32-bit count; 65535 x 65535 does not,
    // and that is raised before the missing pixels are noticed.
    EXPECT_THROW(decode_w7t(w7t_header(65535, 65535).bytes), std::length_error);
}

TEST(W7t, TrailingBytesFailOnlyTheWholeFileDecoder) {
    const std::string file = w7t_header(1, 1).u16(0x7FFF).u8(0).bytes;
    EXPECT_EQ(decode_w7t(file)(0, 0), 0x00FFFFFFu);
    expect_parse_error([&] { decode_w7t_file(file); }, "Extra data past end of w7t file.", 18);
    EXPECT_EQ(decode_w7t_file(file.substr(0, 18))(0, 0), 0x00FFFFFFu);
}

}  // namespace
}  // namespace tarvine
