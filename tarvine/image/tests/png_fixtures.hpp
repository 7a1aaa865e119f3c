#pragma once

// PNG files for the tests, written and read back through libpng itself, and hand-made chunks for
// the files libpng would not write.

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvine::testing {

struct png_fixture_text {
    int compression;  // PNG_TEXT_COMPRESSION_NONE (tEXt), _zTXt, or PNG_ITXT_COMPRESSION_NONE
    std::string key;
    std::string text;
};

struct png_fixture {
    png_uint_32 width = 1;
    png_uint_32 height = 1;
    int bit_depth = 8;
    int colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
    bool interlaced = false;
    // The rows as the file holds them: packed samples, 16-bit ones high byte first.
    std::vector<unsigned char> samples;
    std::vector<png_color> palette;
    std::vector<png_byte> palette_alpha;             // tRNS
    std::optional<png_color_16> transparent_colour;  // tRNS of grey and RGB images
    std::optional<png_color_8> significant_bits;
    std::vector<png_fixture_text> texts;
    std::optional<png_time> time;
};

namespace png_fixture_detail {

inline void append(png_structp png, png_bytep data, png_size_t count) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), count);
}

inline void flush(png_structp) {}

inline bool write(png_structp png, png_infop info, const png_fixture* f, std::string* out,
                  png_bytepp rows, png_textp texts) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, append, flush);
    png_set_IHDR(png, info, f->width, f->height, f->bit_depth, f->colour_type,
                 f->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!f->palette.empty())
        png_set_PLTE(png, info, f->palette.data(), static_cast<int>(f->palette.size()));
    if (!f->palette_alpha.empty())
        png_set_tRNS(png, info, f->palette_alpha.data(), static_cast<int>(f->palette_alpha.size()),
                     nullptr);
    if (f->transparent_colour) {
        png_color_16 colour = *f->transparent_colour;
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    if (f->significant_bits) {
        png_color_8 bits = *f->significant_bits;
        png_set_sBIT(png, info, &bits);
    }
    if (!f->texts.empty())
        png_set_text(png, info, texts, static_cast<int>(f->texts.size()));
    if (f->time) {
        png_time time = *f->time;
        png_set_tIME(png, info, &time);
    }
    png_write_info(png, info);
    if (f->interlaced)
        png_set_interlace_handling(png);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

}  // namespace png_fixture_detail

// Samples per pixel as the file holds them.
inline int png_fixture_channels(const png_fixture& f) {
    if (f.colour_type == PNG_COLOR_TYPE_RGB)
        return 3;
    if (f.colour_type == PNG_COLOR_TYPE_RGB_ALPHA)
        return 4;
    if (f.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA)
        return 2;
    return 1;
}

inline std::size_t png_fixture_row_size(const png_fixture& f) {
    return (std::size_t{f.width} * png_fixture_channels(f) * f.bit_depth + 7) / 8;
}

// The file; empty when libpng refused to write it.
inline std::string write_png_fixture(const png_fixture& f) {
    std::vector<png_bytep> rows(f.height);
    std::vector<unsigned char> samples = f.samples;
    samples.resize(png_fixture_row_size(f) * f.height);
    for (png_uint_32 y = 0; y < f.height; ++y)
        rows[y] = samples.data() + y * png_fixture_row_size(f);
    std::vector<png_text> texts;
    char no_language[] = "";
    for (const png_fixture_text& t : f.texts) {
        png_text text{};
        text.compression = t.compression;
        text.key = const_cast<char*>(t.key.c_str());
        text.text = const_cast<char*>(t.text.c_str());
        text.text_length = t.text.size();
        text.lang = no_language;
        text.lang_key = no_language;
        texts.push_back(text);
    }
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool written = png_fixture_detail::write(png, info, &f, &out, rows.data(), texts.data());
    png_destroy_write_struct(&png, &info);
    return written ? out : std::string();
}

// The decoded samples of a file as R, G, B, A bytes, straight (not premultiplied), through
// libpng's simplified reader; empty when it fails.
inline std::vector<unsigned char> read_png_rgba(const std::string& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    return rgba;
}

// One chunk with its length and CRC.
inline std::string png_chunk(const std::string& type, const std::string& data) {
    std::string chunk;
    const auto put32 = [&chunk](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk += static_cast<char>((v >> shift) & 0xFF);
    };
    put32(static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    chunk += body;
    put32(static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    return chunk;
}

inline const std::string png_signature("\x89PNG\r\n\x1a\n", 8);

// An 8-bit RGBA file of the given size whose image data holds one empty row: valid as far as
// the header goes, so that libpng stops at the image data before the size is judged.
inline std::string png_header_only(std::uint32_t width, std::uint32_t height) {
    std::string ihdr;
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr += static_cast<char>((v >> shift) & 0xFF);
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    const Bytef row[1] = {0};
    Bytef idat[64];
    uLongf idat_size = sizeof idat;
    compress(idat, &idat_size, row, sizeof row);
    return png_signature + png_chunk("IHDR", ihdr) +
           png_chunk("IDAT", std::string(reinterpret_cast<char*>(idat), idat_size)) +
           png_chunk("IEND", "");
}

// A 1 × 1 file with a text chunk before its image data that claims 2,000,122,890 bytes and
// holds 8: a finding of the fuzzer, on which libpng allocated the claimed size.
inline std::string png_with_oversized_text_chunk() {
    const std::string file = png_header_only(1, 1);
    const std::size_t after_ihdr = 8 + 25;
    return file.substr(0, after_ihdr) + std::string("\x77\x37\x74\x0atEXtTitle\0ab", 16) +
           file.substr(after_ihdr);
}

// The types of the file's chunks in order, each iTXt followed by its key.
inline std::vector<std::string> png_chunk_list(const std::string& file) {
    std::vector<std::string> list;
    std::size_t at = 8;
    while (at + 12 <= file.size()) {
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i)
            length = length << 8 | static_cast<unsigned char>(file[at + i]);
        std::string entry = file.substr(at + 4, 4);
        if (entry == "iTXt")
            entry += " " + std::string(file.c_str() + at + 8);
        list.push_back(entry);
        at += 12 + std::size_t{length};
    }
    return list;
}

}  // namespace tarvine::testing
