/*
 * Checks how a file extension selects an encoder and a decoder, and what happens when none fits.
 * `encode_image` and `decode_image` look the extension up in the map that `image_codecs` returns;
 * without a match they log a warning and use the engine bitmap instead. The log is therefore
 * captured next to the results, since a round trip alone cannot tell the wanted format from the
 * fallback.
 */
#include "tarvine/image/image_codecs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvine/core/error.hpp"
#include "tarvine/image/bitmap_format.hpp"
#include "tarvine/image/bmp.hpp"
#include "tarvine/image/kmr.hpp"
#include "tarvine/image/png.hpp"
#include "tarvine/image/tests/codec_test_support.hpp"
#include "tarvine/image/w7t.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine {
namespace {

using pixel_array = multi_array<unsigned int, 2>;

// These are values that png, bitmap and w7t give back unchanged, 0xFF000000 included, so decoded
// pictures can be compared exactly.
pixel_array sample_image() {
    pixel_array image(3, 2);
    image.elements = {0x00FF0000, 0x0000FF00, 0xFF000000, 0x00FFFFFF, 0x00000000, 0x000000FF};
    return image;
}

TEST(ImageCodecs, RegistryHoldsExactlyTheFiveFormats) {
    const auto& codecs = image_codecs();
    EXPECT_EQ(codecs.size(), 5u);
    struct case_ {
        const char* extension;
        bool encoder;
        image_codec::decoder_function decoder;
    };
    // bmp has an encoder entry although calling it throws, whereas kmr has a null one. The w7t
    // entry is `decode_w7t_file` and not `decode_w7t`; the two differ on trailing bytes.
    const case_ cases[] = {
        {"png", true, &decode_png},       {"bmp", true, &decode_bmp},
        {"bitmap", true, &decode_bitmap}, {"kmr", false, &decode_kmr},
        {"w7t", true, &decode_w7t_file},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.extension);
        EXPECT_TRUE(has_image_codec(c.extension));
        ASSERT_EQ(codecs.count(c.extension), 1u);
        EXPECT_EQ(codecs.at(c.extension).encoder != nullptr, c.encoder);
        EXPECT_EQ(codecs.at(c.extension).decoder, c.decoder);
    }
    // The lookup is exact: no change of case, no leading dot, no match on a prefix.
    for (const char* extension : {"PNG", ".png", "", "jpg", "bitmaps"})
        EXPECT_FALSE(has_image_codec(extension)) << extension;
}

TEST(ImageCodecs, RoundTripsByExtension) {
    for (const char* extension : {"png", "bitmap", "w7t"}) {
        SCOPED_TRACE(extension);
        log_capture log;
        EXPECT_EQ(decode_image(encode_image(sample_image(), extension), extension), sample_image());
        // Had the extension not been found, both directions would have used the engine bitmap and
        // the pictures would still agree; the empty log rules that out.
        EXPECT_TRUE(log.lines().empty());
    }
    EXPECT_EQ(encode_image(sample_image(), "bitmap"), encode_bitmap(sample_image()));
}

TEST(ImageCodecs, UnknownExtensionsFallBackToTheEngineBitmap) {
    struct case_ {
        std::string extension;
        const char* warning;
    };
    const case_ cases[] = {
        {"PNG", "Unrecognized image file extension: 'PNG'."},
        {".png", "Unrecognized image file extension: '.png'."},
        {"", "Unrecognized image file extension: ''."},
    };
    const std::string png = encode_png(sample_image());
    for (const case_& c : cases) {
        SCOPED_TRACE(c.extension);
        log_capture log;
        // PNG data is long enough for the 15 signature letters to be read and then found
        // different, hence position 15. The stream name shows that the bitmap decoder ran.
        testing::expect_parse_error([&] { decode_image(png, c.extension); },
                                    "Not a quorvell bitmap.", 15, "Anonymous bitmap");
        EXPECT_EQ(encode_image(sample_image(), c.extension), encode_bitmap(sample_image()));
        // One warning comes from decoding, even though it then throws, and one from encoding.
        ASSERT_EQ(log.lines().size(), 2u);
        for (const auto& line : log.lines()) {
            EXPECT_EQ(line.level, 3);
            EXPECT_EQ(line.text, c.warning);
        }
    }
}

TEST(ImageCodecs, KmrIsWrittenAsEngineBitmapAfterTheWarning) {
    log_capture log;
    EXPECT_EQ(encode_image(sample_image(), "kmr"), encode_bitmap(sample_image()));
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Unrecognized image file extension: 'kmr'."});
}

TEST(ImageCodecs, WritingBmpIsRefused) {
    testing::expect_error<data_error>([] { encode_image(sample_image(), "bmp"); },
                                      "Writing bmp images is not supported.");
}

TEST(ImageCodecs, W7tTrailingBytesFailThroughTheRegistry) {
    const std::string file = encode_w7t(sample_image()) + "x";
    // Called directly, the decoder ignores the extra byte; the registered one refuses the same
    // file.
    EXPECT_EQ(decode_w7t(file), sample_image());
    testing::expect_parse_error([&] { decode_image(file, "w7t"); },
                                "Extra data past end of w7t file.", 28);
}

TEST(ImageCodecs, EncodersWriteEveryPositionOfOtherLayouts) {
    // The sample stored column by column, and with its bounds away from the origin.
    pixel_array columns;
    // Position (x, y) is element 2 * x + y, the order in which the loop below appends the pixels.
    columns.x1 = 3;
    columns.y1 = 2;
    columns.x_step = 2;
    columns.y_step = 1;
    pixel_array moved = sample_image();
    moved.x0 += 5;
    moved.x1 += 5;
    moved.y0 -= 4;
    moved.y1 -= 4;
    // Keeps the moved corner on the first element: the offset is 7, and (5, -4) maps to 7 + 5 - 4
    // * 3 = 0.
    moved.offset = -(5 + -4 * 3);
    const pixel_array sample = sample_image();
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            columns.elements.push_back(sample(x, y));
    for (const char* extension : {"png", "bitmap", "w7t"}) {
        SCOPED_TRACE(extension);
        for (const pixel_array& image : {columns, moved})
            EXPECT_EQ(decode_image(encode_image(image, extension), extension), sample);
    }
}

}  // namespace
}  // namespace tarvine
