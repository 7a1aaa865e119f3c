/*
 * Checks PNG decoding, encoding and the alpha arithmetic beneath them against results reached by
 * separate routes: values worked out by hand, libpng's own whole-image readers, and one plain
 * integer formula. Decoding tests build a file with write_png_fixture, hand it to the decoder and
 * compare packed pixels whose high byte is transparency, 255 minus alpha. Encoding tests run the
 * other way and read encode_png's output back. Broken input has to surface as data_error with an
 * exact message. The Premultiply tests call the arithmetic directly over whole ranges of values.
 */
#include "tarvine/image/png.hpp"

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

#include "tarvine/core/error.hpp"
#include "tarvine/image/premultiply.hpp"
#include "tarvine/image/tests/png_fixtures.hpp"
#include "tarvine/testing/expect_error.hpp"
#include "tarvine/testing/log_capture.hpp"

namespace tarvine {
namespace {

using pixel_array = multi_array<unsigned int, 2>;
using testing::expect_error;
using testing::png_fixture;
using testing::write_png_fixture;

// The engine pixel of straight R, G, B, A by the plain formula.
unsigned int premultiplied(unsigned r, unsigned g, unsigned b, unsigned a) {
    // Integer division truncates, and the tests depend on that: 200 at alpha 128 gives 25600 / 255
    // = 100, not a rounded value. Arguments must lie in 0 to 255, or a channel would spill into
    // its neighbour.
    return (255 - a) << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
}

pixel_array png_array_of(std::int32_t width, std::int32_t height,
                         std::vector<unsigned int> pixels) {
    // The vector must hold width * height pixels, row by row; its length is not checked here.
    pixel_array image(width, height);
    image.elements = std::move(pixels);
    return image;
}

// Both entry points must fail alike, so reading just the properties is held to the same standard
// as decoding the pixels.
void expect_png_error(const std::string& bytes, const std::string& message) {
    expect_error<data_error>([&] { decode_png(bytes); }, message);
    expect_error<data_error>([&] { decode_png_properties(bytes); }, message);
}

// png_read_png with the transforms the decoder promises, then the formula: the decoder takes
// libpng's steps one by one and must land on the same pixels.
struct memory_input {
    // Borrowed, so the string has to outlive the read. The position never passes its size, which
    // keeps the subtraction in read_memory from wrapping.
    const std::string* bytes;
    std::size_t position;
};

void read_memory(png_structp png, png_bytep out, png_size_t count) {
    auto& in = *static_cast<memory_input*>(png_get_io_ptr(png));
    // Comparing with what is left avoids adding position and count, which could overflow.
    // png_error does not return: it jumps back to the setjmp in read_png_whole.
    if (count > in.bytes->size() - in.position)
        png_error(png, "short");
    std::copy_n(in.bytes->data() + in.position, count, reinterpret_cast<char*>(out));
    in.position += count;
}

// Kept apart from its caller because libpng reports errors by longjmp. This frame holds no object
// with a destructor, and the caller's image and structs are set up before the jump point, so they
// are intact after a failure.
bool read_png_whole(png_structp png, png_infop info, memory_input* input) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, input, read_memory);
    // Together the transforms leave 8-bit RGB or RGBA: the low byte of 16-bit samples is dropped,
    // packed samples are spread to whole bytes, palette entries and tRNS are expanded, and grey is
    // copied into three channels.
    png_read_png(png, info,
                 PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_PACKING | PNG_TRANSFORM_EXPAND |
                     PNG_TRANSFORM_GRAY_TO_RGB,
                 nullptr);
    return true;
}

pixel_array decode_with_read_png(const std::string& file) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    memory_input input{&file, 0};
    pixel_array image;
    // On failure the image stays default-constructed, and the structs are still destroyed below.
    if (read_png_whole(png, info, &input)) {
        const png_uint_32 width = png_get_image_width(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        // The row size after the transforms tells whether there is alpha: 3 bytes per pixel
        // without it, 4 with it.
        const std::size_t channels = png_get_rowbytes(png, info) / width;
        // The rows belong to the info struct, so the pixels are copied out before
        // png_destroy_read_struct frees them.
        png_bytepp rows = png_get_rows(png, info);
        image = pixel_array(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
        for (png_uint_32 y = 0; y < height; ++y)
            for (png_uint_32 x = 0; x < width; ++x) {
                const png_bytep p = rows[y] + x * channels;
                image(x, y) = premultiplied(p[0], p[1], p[2], channels == 4 ? p[3] : 255);
            }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

// Samples follow from the pixel index and wrap at 256, so neighbouring pixels and channels differ.
// Pixel 1 is 37, 128, 219, and 37 + 273 + 1 = 311, stored as 55.
png_fixture rgba_fixture(png_uint_32 width, png_uint_32 height) {
    png_fixture f;
    f.width = width;
    f.height = height;
    for (png_uint_32 i = 0; i < width * height; ++i)
        for (unsigned c = 0; c < 4; ++c)
            f.samples.push_back(static_cast<unsigned char>(i * 37 + c * 91 + (c == 3 ? i : 0)));
    return f;
}

TEST(Png, SignatureIsCheckedOverTheBytesThereAre) {
    // An empty file is a damaged picture, as libpng itself finds, not a picture of nothing.
    expect_png_error("", "Png error.");
    EXPECT_THROW(decode_png_properties(""), data_error);
    const std::string whole = write_png_fixture(rgba_fixture(4, 4));
    expect_png_error(whole.substr(0, whole.size() / 2), "Png error.");
    // What counts is whether the bytes present agree with the signature. Three matching bytes are
    // a cut-off PNG, while the G of a GIF differs at once and gets the other message.
    expect_png_error("\x89PN", "Png error.");
    expect_png_error("GIF89a", "Not a png.");
    expect_png_error(testing::png_signature, "Png error.");
}

TEST(Png, RgbaPixelIsPremultipliedRoundingDown) {
    png_fixture f;
    f.samples = {200, 100, 50, 128};
    // 200 * 128 / 255 is 100.39, 100 * 128 / 255 is 50.19 and 50 * 128 / 255 is 25.09; each loses
    // its fraction.
    const pixel_array image = decode_png(write_png_fixture(f));
    ASSERT_EQ(image.width(), 1);
    ASSERT_EQ(image.height(), 1);
    // Transparency 127, red 100, green 50, blue 25.
    EXPECT_EQ(image(0, 0), 0x7F643219u);
}

TEST(Png, EveryColourTypeAndDepthDecodesTo8BitChannels) {
    png_fixture grey;
    grey.colour_type = PNG_COLOR_TYPE_GRAY;
    grey.samples = {0x80};

    // Entry 0 has alpha 0, so its colour 10, 20, 30 multiplies away to black and the pixel becomes
    // 0xFF000000.
    png_fixture palette;
    palette.width = 3;
    palette.colour_type = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{10, 20, 30}, {200, 100, 50}, {1, 2, 3}};
    palette.palette_alpha = {0, 128};  // the third entry stays opaque
    palette.samples = {0, 1, 2};

    png_fixture rgb16;
    rgb16.colour_type = PNG_COLOR_TYPE_RGB;
    rgb16.bit_depth = 16;
    // The last sample tells dropping the low byte from scaling: 0xFF01 cut to its high byte is
    // 0xFF, but scaled to 8 bits and rounded it would be 0xFE.
    rgb16.samples = {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x01};

    png_fixture rgba16;
    rgba16.bit_depth = 16;
    rgba16.samples = {0xC8, 0xFF, 0x64, 0x00, 0x32, 0x80, 0x80, 0x7F};

    // White at alpha 0x40 gives 255 * 64 / 255 = 64 in each colour channel and a transparency of
    // 191, so 0xBF404040.
    png_fixture grey_alpha;
    grey_alpha.colour_type = PNG_COLOR_TYPE_GRAY_ALPHA;
    grey_alpha.samples = {0xFF, 0x40};

    // Nine 1-bit pixels take two bytes, (9 + 7) / 8. The last seven bits are padding and must not
    // turn into pixels. A set bit has to widen to 255, not stay 1.
    png_fixture one_bit;
    one_bit.width = 9;
    one_bit.colour_type = PNG_COLOR_TYPE_GRAY;
    one_bit.bit_depth = 1;
    one_bit.samples = {0xA5, 0x80};  // 1 0 1 0 0 1 0 1, then 1

    png_fixture two_bit_palette;
    two_bit_palette.width = 2;
    two_bit_palette.colour_type = PNG_COLOR_TYPE_PALETTE;
    two_bit_palette.bit_depth = 2;
    two_bit_palette.palette = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {9, 8, 7}};
    // The top bits come first: 0xC0 is 11 00, then four bits of padding. Palette indices must not
    // be scaled up as grey samples are, or 3 would no longer pick the fourth entry.
    two_bit_palette.samples = {0xC0};  // entries 3, 0

    png_fixture significant;
    significant.colour_type = PNG_COLOR_TYPE_GRAY;
    significant.samples = {0xF0};
    // The fourth field is grey. A decoder that shifted samples down to their 4 significant bits
    // would return 0x0F here instead of 0xF0.
    significant.significant_bits = png_color_8{0, 0, 0, 4, 0};

    struct case_ {
        const char* label;
        png_fixture fixture;
        std::vector<unsigned int> pixels;
    };
    const case_ cases[] = {
        {"8-bit grey", grey, {0x00808080}},
        {"palette with tRNS", palette, {0xFF000000, premultiplied(200, 100, 50, 128), 0x00010203}},
        {"16-bit RGB keeps the high bytes", rgb16, {0x0012ABFF}},
        {"16-bit RGBA", rgba16, {premultiplied(0xC8, 0x64, 0x32, 0x80)}},
        {"grey and alpha", grey_alpha, {premultiplied(255, 255, 255, 0x40)}},
        {"1-bit grey",
         one_bit,
         {0x00FFFFFF, 0, 0x00FFFFFF, 0, 0, 0x00FFFFFF, 0, 0x00FFFFFF, 0x00FFFFFF}},
        {"2-bit palette", two_bit_palette, {0x00090807, 0}},
        {"sBIT keeps the full range", significant, {0x00F0F0F0}},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string file = write_png_fixture(c.fixture);
        // An empty file means libpng refused the fixture, so the test stops before blaming the
        // decoder.
        ASSERT_FALSE(file.empty());
        const pixel_array image = decode_png(file);
        EXPECT_EQ(image, png_array_of(static_cast<std::int32_t>(c.fixture.width), 1, c.pixels));
        // The hand-written pixels are also held against libpng, so an error in the table and the
        // same error in the decoder cannot agree unnoticed.
        EXPECT_EQ(image, decode_with_read_png(file));
    }
}

// libpng's simplified reader, whose straight R, G, B, A bytes become engine pixels by the formula.
pixel_array decode_with_simplified_reader(const std::string& file, const png_fixture& f) {
    const std::vector<unsigned char> rgba = testing::read_png_rgba(file);
    // A failed read yields no bytes and so cannot match the expected size. The caller then gets a
    // default-constructed image, whose size fails its checks.
    if (rgba.size() != std::size_t{f.width} * f.height * 4)
        return {};
    pixel_array image(static_cast<std::int32_t>(f.width), static_cast<std::int32_t>(f.height));
    for (std::size_t i = 0; i < image.elements.size(); ++i)
        image.elements[i] =
            premultiplied(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]);
    return image;
}

// The pixels of a 16-bit fixture as the decoder promises them: the high byte of each sample, and
// a tRNS colour matched on all 16 bits. The simplified reader cannot stand in here: it takes
// 16-bit samples for linear light and gives them back gamma-encoded (0x8000 becomes 0xBA), and
// told they are sRGB it rounds where the decoder truncates (0xC000 becomes 0xBF).
pixel_array pixels_of_16_bit_samples(const png_fixture& f) {
    const int channels = testing::png_fixture_channels(f);
    // The channel count settles the layout: 1 is grey, 2 grey with alpha, 3 RGB, 4 RGBA. So three
    // or more means colour, and an even count means alpha in the last place.
    const bool colour = channels >= 3, alpha = channels % 2 == 0;
    pixel_array image(static_cast<std::int32_t>(f.width), static_cast<std::int32_t>(f.height));
    for (png_uint_32 y = 0; y < f.height; ++y)
        for (png_uint_32 x = 0; x < f.width; ++x) {
            // At 16 bits a row has no padding, so the offset follows from the pixel index alone.
            // In an 11-wide RGB image pixel (2, 1) starts at (11 + 2) * 3 * 2 = 78.
            const unsigned char* p =
                f.samples.data() + (std::size_t{y} * f.width + x) * channels * 2;
            const auto sample = [p](int c) { return unsigned{p[2 * c]} << 8 | p[2 * c + 1]; };
            const unsigned r = sample(0), g = colour ? sample(1) : r, b = colour ? sample(2) : r;
            unsigned a = alpha ? sample(channels - 1) >> 8 : 255;
            // The match is made before the samples are cut to 8 bits. A colour that shares just
            // the high bytes with the key stays opaque, as 0x1235 does beside a key of 0x1234.
            if (const auto& key = f.transparent_colour;
                key &&
                (colour ? r == key->red && g == key->green && b == key->blue : r == key->gray))
                a = 0;
            image(x, y) = premultiplied(r >> 8, g >> 8, b >> 8, a);
        }
    return image;
}

// Deterministic bytes that reach every value of the small depths.
std::vector<unsigned char> noise(std::size_t count, std::uint32_t seed) {
    std::vector<unsigned char> bytes(count);
    for (unsigned char& byte : bytes) {
        // A linear congruential step on unsigned arithmetic, where wrapping is well defined. The
        // byte comes from bits 16 to 23 because the lowest bits of such a generator repeat after
        // short cycles.
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(seed >> 16);
    }
    return bytes;
}

// The optional chunk noise_fixture adds, at most one per image; transparency means tRNS, as a
// colour key or as a list of palette alphas.
enum class png_extra { none, transparency, significant_bits };

// An 11 x 5 image of noise, odd-sized so that packed rows end inside a byte and every interlace
// pass has pixels. tRNS makes the first pixel's colour (or the palette entries but the last)
// transparent; sBIT declares fewer bits than the samples have: 5 for 8 and 16 bits and for
// palette entries, one fewer for the small depths, 1 for alpha.
png_fixture noise_fixture(int colour_type, int depth, bool interlaced, png_extra extra) {
    png_fixture f;
    f.width = 11;
    f.height = 5;
    f.bit_depth = depth;
    f.colour_type = colour_type;
    f.interlaced = interlaced;
    // Each colour type and depth gets its own seed. Interlacing and extras are left out of it, so
    // those variants of a layout carry the same samples.
    const auto seed = static_cast<std::uint32_t>(colour_type * 100 + depth);
    // Needs width, depth and colour type set first. At 1-bit grey a row is (11 + 7) / 8 = 2 bytes,
    // so the image takes 10.
    f.samples = noise(testing::png_fixture_row_size(f) * f.height, seed);
    const bool palette = colour_type == PNG_COLOR_TYPE_PALETTE;
    if (palette) {
        // Three bytes for each of 2^depth entries, 12 bytes for 4 entries at 2 bits. With a full
        // palette, whatever index the noise produces is valid.
        const std::vector<unsigned char> colours = noise(3 << depth, seed + 1);
        for (std::size_t i = 0; i < colours.size(); i += 3)
            f.palette.push_back({colours[i], colours[i + 1], colours[i + 2]});
    }
    if (extra == png_extra::transparency && palette) {
        // One alpha fewer than there are entries, so the last one exercises the rule that entries
        // without a tRNS value are opaque. The values wrap: 0, 97, 194, then 291 as 35.
        for (std::size_t i = 0; i + 1 < f.palette.size(); ++i)
            f.palette_alpha.push_back(static_cast<png_byte>(i * 97));
    } else if (extra == png_extra::transparency) {
        // Sample c of the first pixel at the file's own depth, which is how tRNS stores it. Below
        // 8 bits it sits at the top of the byte: 0xA5 at depth 4 gives 0xA. Those depths are grey,
        // so c is 0 there.
        const auto first = [&f](int c) -> png_uint_16 {
            if (f.bit_depth == 16)
                return static_cast<png_uint_16>(f.samples[2 * c] << 8 | f.samples[2 * c + 1]);
            return static_cast<png_uint_16>(f.samples[c] >> (8 - f.bit_depth));
        };
        png_color_16 key{};
        if (colour_type == PNG_COLOR_TYPE_RGB) {
            key.red = first(0);
            key.green = first(1);
            key.blue = first(2);
        } else {
            key.gray = first(0);
        }
        f.transparent_colour = key;
    } else if (extra == png_extra::significant_bits) {
        // Palette entries are 8-bit whatever the index depth, so they take 5 even at depth 1. For
        // 1-bit grey this would come to 0, which is no valid sBIT value; the caller skips that
        // case.
        const auto bits = static_cast<png_byte>(depth < 8 && !palette ? depth - 1 : 5);
        f.significant_bits = png_color_8{bits, bits, bits, bits, 1};
    }
    return f;
}

TEST(Png, EveryLayoutDecodesLikeTheReferenceReader) {
    struct layout {
        const char* name;
        int colour_type;
        std::vector<int> depths;
    };
    // These are 15 pairs of colour type and depth. Times two for interlacing and three for extras
    // that makes 90 combinations, of which 10 are skipped below, leaving 80 files.
    const layout layouts[] = {
        {"grey", PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
        {"palette", PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}},
        {"RGB", PNG_COLOR_TYPE_RGB, {8, 16}},
        {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}},
    };
    const std::pair<png_extra, const char*> extras[] = {
        {png_extra::none, ""},
        {png_extra::transparency, ", tRNS"},
        {png_extra::significant_bits, ", sBIT"},
    };
    for (const layout& l : layouts)
        for (const int depth : l.depths)
            for (const bool interlaced : {false, true})
                for (const auto& [extra, extra_name] : extras) {
                    const bool has_alpha = (l.colour_type & PNG_COLOR_MASK_ALPHA) != 0;
                    const bool palette = l.colour_type == PNG_COLOR_TYPE_PALETTE;
                    // An alpha channel leaves tRNS no place, and one bit has none to spare.
                    if ((extra == png_extra::transparency && has_alpha) ||
                        (extra == png_extra::significant_bits && depth == 1 && !palette))
                        continue;
                    SCOPED_TRACE(std::string(l.name) + ", " + std::to_string(depth) + "-bit" +
                                 (interlaced ? ", interlaced" : "") + extra_name);
                    const png_fixture f = noise_fixture(l.colour_type, depth, interlaced, extra);
                    const std::string file = write_png_fixture(f);
                    ASSERT_FALSE(file.empty());
                    const pixel_array image = decode_png(file);
                    const pixel_array expected = depth == 16
                                                     ? pixels_of_16_bit_samples(f)
                                                     : decode_with_simplified_reader(file, f);
                    // The sizes are asserted first, which also catches a reference reader that
                    // failed and returned an empty image.
                    ASSERT_EQ(image.width(), expected.width());
                    ASSERT_EQ(image.height(), expected.height());
                    EXPECT_EQ(image.elements, expected.elements);
                }
}

TEST(Png, InterlacedImageDecodesLikeThePlainOne) {
    png_fixture plain = rgba_fixture(13, 11);
    png_fixture interlaced = plain;
    interlaced.interlaced = true;
    const std::string file = write_png_fixture(interlaced);
    // If the two files were equal, the interlace flag would have had no effect and the comparisons
    // below would prove nothing.
    ASSERT_NE(file, write_png_fixture(plain));
    const pixel_array image = decode_png(file);
    EXPECT_EQ(image, decode_png(write_png_fixture(plain)));
    EXPECT_EQ(image, decode_with_read_png(file));
    // The last pixel is number 10 * 13 + 12 = 142, so its samples start at 568. This ties the
    // result to the source, not just to another decoding.
    EXPECT_EQ(image(12, 10), premultiplied(plain.samples[568], plain.samples[569],
                                           plain.samples[570], plain.samples[571]));
}

TEST(Png, DamagedFilesFail) {
    const std::string file = write_png_fixture(rgba_fixture(16, 16));
    ASSERT_FALSE(file.empty());
    // The cuts fall after the signature, inside IHDR (bytes 8 to 32), inside the next chunk's
    // length and type, midway, before the 12-byte IEND chunk, and before its last CRC byte. The
    // last two demand that reading goes on to the very end, though all pixels have arrived by
    // then.
    for (std::size_t length : {std::size_t{8}, std::size_t{20}, std::size_t{40}, file.size() / 2,
                               file.size() - 12, file.size() - 1}) {
        SCOPED_TRACE(length);
        expect_png_error(file.substr(0, length), "Png error.");
    }
    // A flipped byte in the header's CRC, and in the image data.
    for (std::size_t at : {std::size_t{30}, file.size() - 20}) {
        SCOPED_TRACE(at);
        std::string damaged = file;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
        expect_png_error(damaged, "Png error.");
    }
}

TEST(Png, BytesAfterTheEndChunkAreIgnored) {
    const std::string file = write_png_fixture(rgba_fixture(2, 2));
    // Read as a chunk, the tail would be one of type junk that claims 127 bytes and has 3, so a
    // decoder that carried on past IEND would fail. The explicit length keeps the leading zero
    // bytes in the string.
    EXPECT_EQ(decode_png(file + std::string("\0\0\0\x7FjunkXYZ", 11)), decode_png(file));
}

TEST(Png, SizesBeyondTheLimitsFail) {
    expect_png_error(testing::png_header_only(131072, 1), "Png error.");
    expect_png_error(testing::png_header_only(1, 131072), "Png error.");
    // Either side alone is below 131072, but the product is 400,000,000 pixels, more than 2^28 =
    // 268,435,456.
    expect_png_error(testing::png_header_only(20000, 20000), "Png error.");
    // Within the limits, the header alone passes and the missing image data fails.
    expect_png_error(testing::png_header_only(131071, 1), "Png error.");
}

TEST(Png, TextChunksBecomeUtf8Entries) {
    png_fixture f;
    f.samples = {1, 2, 3, 4};
    // tEXt and zTXt hold Latin-1 and need converting, while iTXt is UTF-8 already and must pass
    // unchanged. Of two chunks with one key the later wins, and an empty text still makes an
    // entry.
    f.texts = {
        {PNG_TEXT_COMPRESSION_NONE, "Title", "caf\xE9"},
        {PNG_TEXT_COMPRESSION_zTXt, "Comment", std::string(300, '\xFF')},
        {PNG_ITXT_COMPRESSION_NONE, "Author", "\xE6\x97\xA5 as is"},
        {PNG_TEXT_COMPRESSION_NONE, "Twice", "first"},
        {PNG_TEXT_COMPRESSION_NONE, "Twice", "second"},
        {PNG_TEXT_COMPRESSION_NONE, "Empty", ""},
    };
    const image_properties p = decode_png_properties(write_png_fixture(f));
    EXPECT_EQ(p.width, 1);
    EXPECT_EQ(p.height, 1);
    // Latin-1 0xFF is U+00FF, two bytes in UTF-8, so the 300 bytes grow to 600.
    std::string latin1_ff;
    for (int i = 0; i < 300; ++i)
        latin1_ff += "\xC3\xBF";
    const boost::container::flat_map<std::string, std::string> expected{
        {"Author", "\xE6\x97\xA5 as is"}, {"Comment", latin1_ff}, {"Empty", ""},
        {"Title", "caf\xC3\xA9"},         {"Twice", "second"},
    };
    EXPECT_EQ(p.text, expected);
}

TEST(Png, ModificationTimeIsReadAsWritten) {
    png_fixture f;
    f.samples = {1, 2, 3, 4};
    f.time = png_time{2024, 2, 29, 23, 59, 58};
    EXPECT_EQ(decode_png_properties(write_png_fixture(f)).time,
              boost::posix_time::time_from_string("2024-02-29 23:59:58"));
}

TEST(Png, ImpossibleDateIsLoggedAndLeftOut) {
    struct case_ {
        png_time time;
        const char* logged;
    };
    // libpng checks the range of each field but not the calendar, so it writes 30 February. The
    // second date is real but lies before 1400, the first year Boost's dates support.
    const case_ cases[] = {
        {{2023, 2, 30, 12, 0, 0},
         "Ignoring the impossible modification time 2023-02-30 12:00:00 "
         "of a png."},
        {{1399, 12, 31, 0, 0, 0},
         "Ignoring the impossible modification time 1399-12-31 00:00:00 "
         "of a png."},
    };
    for (const case_& c : cases) {
        png_fixture f;
        f.samples = {1, 2, 3, 4};
        f.time = c.time;
        const std::string file = write_png_fixture(f);
        // Capturing starts after the file is written, so the single line expected below comes from
        // decoding.
        log_capture log;
        const image_properties p = decode_png_properties(file);
        EXPECT_TRUE(p.time.is_not_a_date_time());
        EXPECT_EQ(p.width, 1);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, 3);
        EXPECT_EQ(log.lines()[0].text, c.logged);
    }
}

TEST(Png, EncodedPixelIsUnpremultipliedRoundingUp) {
    // Rounding down would write 199, 99, 49: darker than the original at every save and load.
    const std::string file = encode_png(png_array_of(1, 1, {0x7F643219}));
    EXPECT_EQ(testing::read_png_rgba(file), (std::vector<unsigned char>{200, 100, 50, 128}));
    EXPECT_EQ(decode_png(file)(0, 0), 0x7F643219u);
}

TEST(Png, OpaqueAndInvisiblePixelsKeepTheirChannels) {
    // At alpha 255 there is nothing to undo, and at alpha 0 the division is impossible, so in both
    // cases the channels are written as they stand, even the 10, 11, 12 under a fully transparent
    // pixel.
    const std::string file = encode_png(png_array_of(3, 1, {0x00123456, 0xFF000000, 0xFF0A0B0C}));
    EXPECT_EQ(testing::read_png_rgba(file),
              (std::vector<unsigned char>{0x12, 0x34, 0x56, 255, 0, 0, 0, 0, 10, 11, 12, 0}));
}

TEST(Png, EveryPremultipliedPixelSurvivesEncodingAndDecoding) {
    // Row A holds, for every straight channel value c, the pixel premultiplied by A: together
    // every channel value a pixel of that opacity can hold.
    pixel_array image(256, 256);
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned c = 0; c < 256; ++c)
            image(c, a) = premultiplied(c, 255 - c, c ^ 0x5A, a);
    // Holds because encoding rounds up and decoding down. At alpha 128 a stored 100 becomes 200
    // and returns as 100; rounded down to 199 it would return as 99.
    EXPECT_EQ(decode_png(encode_png(image)), image);
}

TEST(Png, EncodingWritesTextsInKeyOrderAndTheTime) {
    image_properties p;
    p.text = {{"b key", "second"}, {"a key", "\xE6\x97\xA5"}};
    p.time = boost::posix_time::time_from_string("2020-05-06 07:08:09.750");
    const std::string file = encode_png(png_array_of(2, 1, {0x00112233, 0x80102030}), p);
    const std::vector<std::string> chunks = testing::png_chunk_list(file);
    // The exact list also rules out extra chunks. tIME and the texts come before the image data.
    const std::vector<std::string> expected{"IHDR",       "tIME", "iTXt a key",
                                            "iTXt b key", "IDAT", "IEND"};
    EXPECT_EQ(chunks, expected);
    // Uncompressed iTXt: the key's 0, then compression flag 0.
    EXPECT_NE(file.find(std::string("a key\0\0\0", 8)), std::string::npos);

    const image_properties back = decode_png_properties(file);
    EXPECT_EQ(back.width, 2);
    EXPECT_EQ(back.height, 1);
    EXPECT_EQ(back.text, p.text);
    // tIME stores whole seconds, so the .750 is dropped, not rounded up to 10.
    EXPECT_EQ(back.time, boost::posix_time::time_from_string("2020-05-06 07:08:09"));
}

TEST(Png, EncodingWithoutTimeWritesTheCurrentUtcTime) {
    // A clock of whole seconds matches what tIME can hold. With a finer one, the time read back
    // could appear earlier than the moment before encoding.
    const auto before = boost::posix_time::second_clock::universal_time();
    const image_properties back = decode_png_properties(encode_png(png_array_of(1, 1, {0})));
    const auto after = boost::posix_time::second_clock::universal_time();
    EXPECT_LE(before, back.time);
    EXPECT_LE(back.time, after);
}

TEST(Png, EncodingRefusals) {
    // A default-constructed image encodes to an empty string without an error, unlike the 5 x 0
    // and 0 x 5 images below, which have one side set and must throw.
    EXPECT_EQ(encode_png(pixel_array()), "");
    image_properties empty_key;
    empty_key.text = {{"", "value"}};
    image_properties blank_key;
    blank_key.text = {{"   ", "value"}};
    // Bounds without elements: refused before a single pixel or row buffer is touched.
    pixel_array too_many;
    // 16385 * 16384 is 2^28 + 16384 pixels while both sides are far below 131072, so this reaches
    // the pixel limit alone. The next image has few pixels and breaks just the width limit.
    too_many.x1 = 16385;
    too_many.y1 = 16384;
    pixel_array too_wide;
    too_wide.x1 = 131072;
    too_wide.y1 = 1;
    struct case_ {
        const char* label;
        pixel_array image;
        image_properties properties;
    };
    const case_ cases[] = {
        {"5 x 0", pixel_array(5, 0), {}},
        {"0 x 5", pixel_array(0, 5), {}},
        {"empty key", png_array_of(1, 1, {0}), empty_key},
        {"key of spaces", png_array_of(1, 1, {0}), blank_key},
        {"more than 2^28 pixels", too_many, {}},
        {"wider than 131071", too_wide, {}},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.label);
        expect_error<data_error>([&] { encode_png(c.image, c.properties); }, "Png error.");
    }
}

TEST(Premultiply, FastPathsEqualTheFormulaOnEveryValue) {
    // Every (c, A) pair in each channel, and three more pixels for the path after the last full
    // block.
    std::vector<unsigned int> pixels(65536 + 3);
    auto* bytes = reinterpret_cast<unsigned char*>(pixels.data());
    // The low byte of the index is the colour and the next one the alpha, so 65536 pixels cover
    // all pairs. Index 0x8064 gives bytes 100, 155, 88, 128 and must become 0x7F324D2C. The three
    // extra pixels wrap round to alpha 0.
    const auto fill = [&](std::size_t i) {
        const unsigned c = i & 0xFF, a = (i >> 8) & 0xFF;
        bytes[4 * i] = static_cast<unsigned char>(c);
        bytes[4 * i + 1] = static_cast<unsigned char>(255 - c);
        bytes[4 * i + 2] = static_cast<unsigned char>(c ^ 0x3C);
        bytes[4 * i + 3] = static_cast<unsigned char>(a);
    };
    for (std::size_t i = 0; i < pixels.size(); ++i)
        fill(i);
    // Works in place: R, G, B, A bytes go in and packed pixels come out of the same memory, so the
    // expected values are computed again from the index.
    image_detail::premultiply_rgba(pixels.data(), pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const unsigned c = i & 0xFF, a = (i >> 8) & 0xFF;
        ASSERT_EQ(pixels[i], premultiplied(c, 255 - c, c ^ 0x3C, a)) << "c " << c << " A " << a;
    }
    // 255 * 255 = 65025 is the largest product of a channel and an alpha, so the shortcut has to
    // be exact up to there.
    for (std::uint32_t x = 0; x <= 255 * 255; ++x)
        ASSERT_EQ(image_detail::div255(x), x / 255) << x;
}

TEST(Premultiply, UnpremultiplyingRoundsUpOnEveryValue) {
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned c = 0; c < 256; ++c) {
            unsigned char rgba[4];
            image_detail::unpremultiply_pixel((255 - a) << 24 | c << 16 | c << 8 | c, rgba);
            // Adding a - 1 before dividing rounds up: 100 at alpha 128 is 25627 / 128 = 200. The
            // loop also tries channels larger than their alpha, which premultiplying cannot
            // produce; 200 at alpha 100 would be 510 and must be capped at 255.
            const unsigned expected =
                a == 0 || a == 255 ? c : std::min(255u, (c * 255 + a - 1) / a);
            ASSERT_EQ(rgba[0], expected) << "c " << c << " A " << a;
            ASSERT_EQ(rgba[3], a);
        }
}

TEST(Premultiply, RgbBytesBecomeOpaquePixelsInPlace) {
    std::vector<unsigned int> pixels(3);
    const unsigned char rgb[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The nine bytes fill the front of a 12-byte buffer. Widening must not lose input: pixel 0
    // covers bytes 0 to 3, and byte 3 is still the red of pixel 1.
    std::copy(std::begin(rgb), std::end(rgb), reinterpret_cast<unsigned char*>(pixels.data()));
    image_detail::rgb_to_pixels(pixels.data(), pixels.size());
    EXPECT_EQ(pixels, (std::vector<unsigned int>{0x00010203, 0x00040506, 0x00070809}));
}

}  // namespace
}  // namespace tarvine
