/*
 * Builds BMP files field by field and checks what the decoder makes of them: the picture for each
 * supported kind, or the error message and byte position for a refused one. A test fills in a
 * `bmp_file`, whose `bytes` lays out file header, picture header, masks or palette, and pixels in
 * that order and derives the offsets from their lengths. The fields are written as given, without
 * checks for consistency, which is what lets the failure cases describe broken files.
 */
#include "tarvine/image/bmp.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tarvine/image/tests/codec_test_support.hpp"

namespace tarvine {
namespace {

using pixel_array = multi_array<unsigned int, 2>;
using testing::byte_builder;
using testing::expect_parse_error;

// A bitmap file; by default a 24-bit 1 × 1 picture with a 40-byte header.
struct bmp_file {
    // Written to the file as given, and 12 selects the short layout. Nothing is padded to match,
    // so for a longer header `header_tail` has to supply the rest: 68 bytes for 108.
    std::int32_t header_size = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint32_t bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t colours_used = 0;
    std::string header_tail;  // what a header longer than 40 bytes holds after those
    std::string between;      // masks or palette between the header and the pixel data
    std::string pixels;
    std::optional<std::uint32_t> data_offset;  // by default where the pixels are

    std::string bytes() const {
        byte_builder header;
        // The short header has 16-bit sizes and no place for compression or a colour count, so
        // those members have no effect here.
        if (header_size == 12) {
            header.u16(width).u16(height).u16(1).u16(bits);
        } else {
            header.u32(width).u32(height).u16(1).u16(bits).u32(compression).u32(0).u32(2835);
            header.u32(2835).u32(colours_used).u32(0).text(header_tail);
        }
        // 18 is the 14-byte file header plus the header size field, which `header` leaves out. For
        // a 40-byte header that gives 18 + 36 = 54, the position many of the failures below
        // report.
        const std::uint32_t offset = data_offset.value_or(
            static_cast<std::uint32_t>(18 + header.bytes.size() + between.size()));
        return byte_builder()
            .text("BM")
            .u32(static_cast<std::uint32_t>(18 + header.bytes.size() + between.size() +
                                            pixels.size()))
            .u32(0)
            .u32(offset)
            .u32(header_size)
            .text(header.bytes)
            .text(between)
            .text(pixels)
            .bytes;
    }
};

std::string masks(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return byte_builder().u32(red).u32(green).u32(blue).bytes;
}

pixel_array array_of(std::int32_t width, std::int32_t height, std::vector<unsigned int> pixels) {
    pixel_array image(width, height);
    image.elements = std::move(pixels);
    return image;
}

// The same bytes serve both signs of `height`, so just the order of the decoded rows differs. Two
// pixels take 6 bytes and a row is rounded up to 8; the 0xEE filler would show up as colour if it
// were not skipped.
bmp_file two_by_two_24_bit(std::int32_t height) {
    bmp_file f;
    f.width = 2;
    f.height = height;
    // Blue, green, red per pixel; the first row is padded to 8 bytes, the last needs no fill.
    const std::string first = "\x01\x02\x03\x04\x05\x06\xEE\xEE";
    const std::string second = "\x07\x08\x09\x0A\x0B\x0C";
    f.pixels = first + second;
    return f;
}

TEST(Bmp, DecodesEachKindOfFile) {
    bmp_file direct_16;
    direct_16.width = 2;
    direct_16.bits = 16;
    direct_16.pixels = byte_builder().u16(0x7FFF).u16(0).bytes;

    // 0x0021 holds 1 in green and 1 in blue; 1 * 255 / 31 truncates to 8, which gives 0x00000808.
    bmp_file direct_15 = direct_16;
    direct_15.bits = 15;
    direct_15.pixels = byte_builder().u16(0x7C00).u16(0x0021).bytes;

    bmp_file fields_565;
    fields_565.width = 2;
    fields_565.bits = 16;
    fields_565.compression = 3;
    fields_565.between = masks(0xF800, 0x07E0, 0x001F);
    fields_565.pixels = byte_builder().u16(0x07E0).u16(0xF800).bytes;

    // Without compression, masks are read too when something lies between header and pixels.
    bmp_file uncompressed_with_masks = fields_565;
    uncompressed_with_masks.compression = 0;

    // Three indices and a filler byte. Index 2 lies past the two entries and must give black, not
    // the pixel bytes stored after the palette. The top byte 0xAA of the second entry is dropped.
    bmp_file palette_8;
    palette_8.width = 3;
    palette_8.bits = 8;
    palette_8.colours_used = 2;
    palette_8.between = byte_builder().u32(0x00112233).u32(0xAA445566).bytes;
    palette_8.pixels = std::string("\x00\x01\x02\x00", 4);

    bmp_file alpha_32;
    alpha_32.bits = 32;
    alpha_32.pixels = byte_builder().u32(0xAA112233).bytes;

    // The red mask covers 32 bits, so scaling must not overflow: 0x80000000 * 255 / 0xFFFFFFFF
    // truncates to 127, or 0x7F. The empty green and blue masks must give 0 rather than a division
    // by zero.
    bmp_file wide_mask;
    wide_mask.width = 2;
    wide_mask.bits = 32;
    wide_mask.compression = 3;
    wide_mask.between = masks(0xFFFFFFFF, 0, 0);
    wide_mask.pixels = byte_builder().u32(0x80000000).u32(0xFFFFFFFF).bytes;

    // The two indices pick the ends of the palette: entry 0 is blue 0, green 0, red 255, and entry
    // 255 is blue 255, green 127, red 0.
    bmp_file os2;
    os2.header_size = 12;
    os2.width = 2;
    os2.bits = 8;
    byte_builder os2_palette;
    for (std::uint32_t i = 0; i < 256; ++i)
        os2_palette.u8(i).u8(i / 2).u8(255 - i);  // blue, green, red
    os2.between = os2_palette.bytes;
    os2.pixels = std::string("\x00\xFF\x00\x00", 4);

    // A version 4 header holds masks and more within its 108 bytes; the palette comes after.
    bmp_file v4_palette;
    v4_palette.header_size = 108;
    v4_palette.bits = 8;
    v4_palette.colours_used = 1;
    // 40 + 68 = 108 bytes. This filler would be taken for a colour if the palette were read right
    // after the first 40.
    v4_palette.header_tail = std::string(68, '\xEE');
    v4_palette.between = byte_builder().u32(0x00ABCDEF).bytes;
    v4_palette.pixels = std::string(4, '\0');

    bmp_file v4_fields;
    v4_fields.header_size = 108;
    v4_fields.bits = 32;
    v4_fields.compression = 3;
    // The masks are the first 12 of the 68 bytes and put red in the lowest byte. The pixel
    // 0x44332211 thus has red 0x11, green 0x22 and blue 0x33.
    v4_fields.header_tail = masks(0x000000FF, 0x0000FF00, 0x00FF0000) + std::string(56, '\0');
    v4_fields.pixels = "\x11\x22\x33\x44";

    // More colours than a palette holds: 256 entries are read.
    bmp_file many_colours;
    many_colours.bits = 8;
    // Reading 1000 entries of 4 bytes would run past the end of this file, which holds 256 entries
    // and one row.
    many_colours.colours_used = 1000;
    byte_builder full_palette;
    for (std::uint32_t i = 0; i < 256; ++i)
        full_palette.u32(i * 0x010101);
    many_colours.between = full_palette.bytes;
    many_colours.pixels = std::string("\xFE\x00\x00\x00", 4);

    bmp_file no_rows;
    no_rows.width = 5;
    no_rows.height = 0;

    bmp_file no_columns;
    no_columns.width = 0;
    no_columns.height = 3;

    struct case_ {
        const char* label;
        bmp_file file;
        pixel_array image;
    };
    const pixel_array two_by_two = array_of(2, 2, {0x00090807, 0x000C0B0A, 0x00030201, 0x00060504});
    const case_ cases[] = {
        {"24 bits, bottom row first", two_by_two_24_bit(2), two_by_two},
        {"24 bits, negative height: top row first", two_by_two_24_bit(-2),
         array_of(2, 2, {0x00030201, 0x00060504, 0x00090807, 0x000C0B0A})},
        {"16 bits without masks: 5-5-5", direct_16, array_of(2, 1, {0x00FFFFFF, 0})},
        {"15 bits", direct_15, array_of(2, 1, {0x00FF0000, 0x00000808})},
        {"16-bit bit fields", fields_565, array_of(2, 1, {0x0000FF00, 0x00FF0000})},
        {"masks without compression", uncompressed_with_masks,
         array_of(2, 1, {0x0000FF00, 0x00FF0000})},
        {"8 bits, 2 colours; an index past them is black", palette_8,
         array_of(3, 1, {0x00112233, 0x00445566, 0})},
        {"32 bits: the fourth byte never shows", alpha_32, array_of(1, 1, {0x00112233})},
        {"32-bit mask", wide_mask, array_of(2, 1, {0x007F0000, 0x00FF0000})},
        {"OS/2 header, 3-byte palette entries", os2, array_of(2, 1, {0x00FF0000, 0x00007FFF})},
        {"version 4 header with a palette", v4_palette, array_of(1, 1, {0x00ABCDEF})},
        {"version 4 header with masks", v4_fields, array_of(1, 1, {0x00112233})},
        {"1000 colours", many_colours, array_of(1, 1, {0x00FEFEFE})},
        {"no rows", no_rows, array_of(5, 0, {})},
        {"no columns", no_columns, array_of(0, 3, {})},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(decode_bmp(c.file.bytes()), c.image);
    }
}

TEST(Bmp, TrailingBytesAreAccepted) {
    EXPECT_EQ(decode_bmp(two_by_two_24_bit(2).bytes() + "trailing"),
              decode_bmp(two_by_two_24_bit(2).bytes()));
}

TEST(Bmp, DecodingFailures) {
    // Applies `change` before the bytes are laid out, so the offsets and the file size follow the
    // changed fields.
    const auto with = [](auto change) {
        bmp_file f;
        f.pixels = "\x01\x02\x03\x00";
        change(f);
        return f.bytes();
    };
    std::string not_bm = with([](bmp_file&) {});
    not_bm[1] = 'N';
    const std::string two_by_two = two_by_two_24_bit(2).bytes();
    // Header values are refused after the 40 bytes have been read, hence the many 54s. A file cut
    // to 40 bytes fails at 38, where a 4-byte field begins. The smallest 32-bit height has no
    // positive counterpart, and 65536 x 65536 is 2^32, which wraps to 0 in 32 bits.
    const testing::parse_failure cases[] = {
        {"BN", not_bm, "Missing bmp file marker.", 2},
        {"one byte", "B", "Read past end of stream.", 1},
        {"short header", with([](bmp_file&) {}).substr(0, 40), "Read past end of stream.", 38},
        {"run-length compression", with([](bmp_file& f) { f.compression = 1; }),
         "Compressed BMP files not supported.", 54},
        {"4 bits", with([](bmp_file& f) { f.bits = 4; }), "Unsupported bmp file.", 54},
        {"1 bit", with([](bmp_file& f) { f.bits = 1; }), "Unsupported bmp file.", 54},
        {"0 bits", with([](bmp_file& f) { f.bits = 0; }), "Unsupported bmp file.", 54},
        {"48 bits", with([](bmp_file& f) { f.bits = 48; }), "Unsupported bmp file.", 54},
        {"negative width", with([](bmp_file& f) { f.width = -1; }), "Unsupported bmp file.", 54},
        {"height INT_MIN",
         with([](bmp_file& f) { f.height = std::numeric_limits<std::int32_t>::min(); }),
         "Unsupported bmp file.", 54},
        {"65536 x 65536", with([](bmp_file& f) { f.width = f.height = 65536; }),
         "Unsupported bmp file.", 54},
        {"pixel data offset past the end", with([](bmp_file& f) { f.data_offset = 59; }),
         "Seek past end of stream.", 54},
        {"last byte missing", two_by_two.substr(0, two_by_two.size() - 1),
         "Read past end of stream.", 54},
        {"palette cut short", with([](bmp_file& f) {
             // Two entries need 8 bytes but 4 follow the header, so reading stops at 54 + 4 = 58.
             f.bits = 8;
             f.colours_used = 2;
             f.data_offset = 58;
             f.between = "\x01\x02\x03\x04";
             f.pixels.clear();
         }),
         "Read past end of stream.", 58},
        // 14 + the header size overflows 32 bits.
        {"header size INT32_MAX", with([](bmp_file& f) {
             f.header_size = std::numeric_limits<std::int32_t>::max();
             f.bits = 8;
         }),
         "Seek past end of stream.", 54},
        {"header past the end", with([](bmp_file& f) {
             // No `header_tail` goes with this size, so 14 + 108 = 122 lies past the end of the
             // file.
             f.header_size = 108;
             f.bits = 8;
         }),
         "Seek past end of stream.", 54},
    };
    testing::expect_parse_failures(decode_bmp, cases);
}

}  // namespace
}  // namespace tarvine
