#include "tarvine/image/png.hpp"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/image/codec_support.hpp"
#include "tarvine/image/premultiply.hpp"

// libpng reports an error by a longjmp back to the caller's jump buffer. Every stage that calls
// libpng after setting that buffer runs in a function of its own whose frame holds nothing with a
// destructor, and the stream functions libpng calls never throw, so the jump skips no destructor
// and no C++ exception crosses libpng. Whatever may throw (allocations, the date library, the
// clock) happens between the stages, where the structures' owner releases them on the way out.

namespace tarvine {

namespace {

using namespace image_detail;

// Sides and pixel count accepted by both directions: the writer refuses what the reader would.
constexpr png_uint_32 png_max_side = 131071;
constexpr std::uint64_t max_pixels = std::uint64_t{1} << 28;

[[noreturn]] void fail_png() {
    BOOST_THROW_EXCEPTION(data_error("Png error."));
}

// A libpng read structure with its info structure, destroyed together.
struct png_reader {
    png_reader() : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr)) {
        if (!png)
            throw std::bad_alloc();
        info = png_create_info_struct(png);
        if (!info) {
            png_destroy_read_struct(&png, nullptr, nullptr);
            throw std::bad_alloc();
        }
    }
    ~png_reader() { png_destroy_read_struct(&png, &info, nullptr); }
    png_reader(const png_reader&) = delete;
    png_reader& operator=(const png_reader&) = delete;

    png_structp png;
    png_infop info = nullptr;
};

// A libpng write structure with its info structure, destroyed together.
struct png_writer {
    png_writer() : png(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr)) {
        info = png ? png_create_info_struct(png) : nullptr;
        if (!info) {
            png_destroy_write_struct(&png, nullptr);
            throw std::bad_alloc();
        }
    }
    ~png_writer() { png_destroy_write_struct(&png, &info); }
    png_writer(const png_writer&) = delete;
    png_writer& operator=(const png_writer&) = delete;

    png_structp png;
    png_infop info;
};

struct png_input {
    const unsigned char* data;
    std::size_t size;
    std::size_t position;
};

void png_stream_read(png_structp png, png_bytep out, png_size_t count) {
    auto& in = *static_cast<png_input*>(png_get_io_ptr(png));
    if (count > in.size - in.position)
        png_error(png, "Read past end of data");
    std::memcpy(out, in.data + in.position, count);
    in.position += count;
}

struct png_output {
    std::string bytes;
    std::exception_ptr failure;
};

void png_stream_write(png_structp png, png_bytep data, png_size_t count) {
    auto& out = *static_cast<png_output*>(png_get_io_ptr(png));
    try {
        out.bytes.append(reinterpret_cast<const char*>(data), count);
        return;
    } catch (...) {
        out.failure = std::current_exception();
    }
    // Outside the handler, so that the jump leaves no exception object behind.
    png_error(png, "Out of memory");
}

void png_stream_flush(png_structp) {}

// The stages of reading. Each returns false after a libpng error.

bool read_header(png_structp png, png_infop info, png_input* input) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, input, png_stream_read);
    png_set_user_limits(png, png_max_side, png_max_side);
    png_read_info(png, info);
    return true;
}

// Every colour type and depth reaches the rows as 8-bit R, G, B or R, G, B, A: 16-bit samples
// keep their high byte, packed and palette samples are expanded, a tRNS chunk becomes an alpha
// channel, and grey becomes RGB. These are the effects of png_read_png's transforms STRIP_16,
// PACKING, EXPAND and GRAY_TO_RGB; its steps are taken one by one here so that the size is
// checked before the image is allocated, and the rows land in the image itself. An sBIT chunk
// is left alone: the samples already span the full range, and shifting them down to their
// significant bits would leave a 5-bit image dark and nearly transparent.
bool set_transforms(png_structp png, png_infop info, int* passes, png_size_t* row_bytes) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    *passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    *row_bytes = png_get_rowbytes(png, info);
    return true;
}

// Reads every pass of every row into the image's own rows and converts each row after its last
// pass, then the chunks after the image data (text and time may come there).
bool read_pixels(png_structp png, png_infop info, int passes, int channels, pixel_array* image) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    const auto width = static_cast<std::size_t>(image->width());
    for (int pass = 0; pass < passes; ++pass) {
        for (std::int32_t y = 0; y < image->height(); ++y) {
            unsigned int* row = image->elements.data() + y * width;
            png_read_row(png, reinterpret_cast<png_bytep>(row), nullptr);
            if (pass + 1 < passes)
                continue;
            if (channels == 4)
                premultiply_rgba(row, width);
            else
                rgb_to_pixels(row, width);
        }
    }
    png_read_end(png, info);
    return true;
}

bool write_png(png_structp png, png_infop info, png_output* output, const pixel_array& image,
               png_timep time, png_textp texts, int text_count, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, output, png_stream_write, png_stream_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()),
                 static_cast<png_uint_32>(image.height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_tIME(png, info, time);
    if (text_count > 0)
        png_set_text(png, info, texts, text_count);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

std::string latin1_to_utf8(const char* text, std::size_t length) {
    std::string utf8;
    utf8.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            utf8 += static_cast<char>(byte);
        } else {
            utf8 += static_cast<char>(0xC0 | byte >> 6);
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

void read_properties(const png_reader& reader, image_properties& properties) {
    properties.width = static_cast<std::int32_t>(png_get_image_width(reader.png, reader.info));
    properties.height = static_cast<std::int32_t>(png_get_image_height(reader.png, reader.info));

    png_textp texts = nullptr;
    const int text_count = png_get_text(reader.png, reader.info, &texts, nullptr);
    for (int i = 0; i < text_count; ++i) {
        const png_text& entry = texts[i];
        std::string value;
        if (entry.text_length > 0)
            value = latin1_to_utf8(entry.text, entry.text_length);
        else if (entry.itxt_length > 0)
            value.assign(entry.text, entry.itxt_length);
        properties.text.insert_or_assign(std::string(entry.key), std::move(value));
    }

    png_timep time = nullptr;
    if (!png_get_tIME(reader.png, reader.info, &time))
        return;
    try {
        properties.time = boost::posix_time::ptime(
            boost::gregorian::date(time->year, time->month, time->day),
            boost::posix_time::seconds(time->hour * 3600 + time->minute * 60 + time->second));
    } catch (const std::out_of_range&) {
        // libpng has checked the ranges of the fields, but not that the day exists in its
        // month, nor the years the date library holds; the picture is still good.
        char text[32];
        std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", time->year, time->month,
                      time->day, time->hour, time->minute, time->second);
        log_message(3, "Ignoring the impossible modification time %s of a png.", std::string(text));
    }
}

// libpng allocates a text chunk's declared length before it reads the data, and past its limit
// for chunk allocations it only warns: a hundred bytes could make it allocate 2 GiB. It reads
// every chunk up to IEND whole, so a file in which one of them runs past the end fails anyway;
// such a file is refused before libpng sees it.
bool chunks_fit(const unsigned char* data, std::size_t size) {
    std::size_t at = 8;
    while (size - at >= 8) {
        const std::uint32_t length = std::uint32_t{data[at]} << 24 |
                                     std::uint32_t{data[at + 1]} << 16 |
                                     std::uint32_t{data[at + 2]} << 8 | data[at + 3];
        // The type, the data and the CRC.
        if (length > size - at - 8 || size - at - 8 - length < 4)
            return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            return true;
        at += 12 + std::size_t{length};
    }
    return true;
}

pixel_array decode(const std::string& bytes, image_properties* properties) {
    // libpng refuses an empty file as it refuses any cut short; the encoder's empty result for
    // a picture of nothing is never stored.
    if (bytes.empty())
        fail_png();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (png_sig_cmp(data, 0, std::min<std::size_t>(8, bytes.size())) != 0)
        BOOST_THROW_EXCEPTION(data_error("Not a png."));
    if (bytes.size() > 8 && !chunks_fit(data, bytes.size()))
        fail_png();

    png_reader reader;
    png_input input{data, bytes.size(), 0};
    if (!read_header(reader.png, reader.info, &input))
        fail_png();
    const png_uint_32 width = png_get_image_width(reader.png, reader.info);
    const png_uint_32 height = png_get_image_height(reader.png, reader.info);
    if (std::uint64_t{width} * height > max_pixels)
        fail_png();
    int passes = 0;
    png_size_t row_bytes = 0;
    if (!set_transforms(reader.png, reader.info, &passes, &row_bytes))
        fail_png();
    const int channels = width == 0 ? 0 : static_cast<int>(row_bytes / width);
    if ((channels != 3 && channels != 4) || row_bytes != std::size_t{width} * channels)
        fail_png();

    pixel_array image(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    if (!read_pixels(reader.png, reader.info, passes, channels, &image))
        fail_png();
    if (properties)
        read_properties(reader, *properties);
    return image;
}

png_time png_time_of(boost::posix_time::ptime time) {
    if (time.is_special())
        time = boost::posix_time::second_clock::universal_time();
    const boost::gregorian::date date = time.date();
    const boost::posix_time::time_duration of_day = time.time_of_day();
    png_time result{};
    result.year = static_cast<png_uint_16>(date.year());
    result.month = static_cast<png_byte>(date.month());
    result.day = static_cast<png_byte>(date.day());
    result.hour = static_cast<png_byte>(of_day.hours());
    result.minute = static_cast<png_byte>(of_day.minutes());
    result.second = static_cast<png_byte>(of_day.seconds());
    return result;
}

}  // namespace

pixel_array decode_png(const std::string& bytes) {
    return decode(bytes, nullptr);
}

image_properties decode_png_properties(const std::string& bytes) {
    image_properties properties;
    decode(bytes, &properties);
    return properties;
}

std::string encode_png(const pixel_array& image, const image_properties& properties) {
    const std::int64_t width = image.width(), height = image.height();
    if (width == 0 && height == 0)
        return {};
    // One side 0 goes on to libpng, which refuses the header.
    if (width < 0 || height < 0 || width > png_max_side || height > png_max_side ||
        static_cast<std::uint64_t>(width * height) > max_pixels)
        fail_png();

    const auto row_size = static_cast<std::size_t>(width) * 4;
    // Every byte is written below.
    const auto pixels = std::make_unique_for_overwrite<unsigned char[]>(
        row_size * static_cast<std::size_t>(height));
    unsigned char* out = pixels.get();
    for_each_pixel(image, [&out](unsigned int pixel) {
        unpremultiply_pixel(pixel, out);
        out += 4;
    });
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = pixels.get() + y * row_size;

    png_time time = png_time_of(properties.time);
    // libpng takes the texts as writable C strings but only reads them.
    char no_language[] = "";
    std::vector<png_text> texts;
    texts.reserve(properties.text.size());
    for (const auto& [key, value] : properties.text) {
        png_text text{};
        text.compression = PNG_ITXT_COMPRESSION_NONE;
        text.key = const_cast<char*>(key.c_str());
        text.text = const_cast<char*>(value.c_str());
        text.text_length = 0;
        text.itxt_length = value.size();
        text.lang = no_language;
        text.lang_key = no_language;
        texts.push_back(text);
    }

    png_writer writer;
    png_output output;
    if (!write_png(writer.png, writer.info, &output, image, &time, texts.data(),
                   static_cast<int>(texts.size()), rows.data())) {
        if (output.failure)
            std::rethrow_exception(output.failure);
        fail_png();
    }
    return std::move(output.bytes);
}

std::string encode_png(const pixel_array& image) {
    return encode_png(image, image_properties());
}

}  // namespace tarvine
