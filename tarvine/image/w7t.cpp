/*
 * Converts between w7t bytes and images of 0xAARRGGBB pixels. Both decoders run the same reader,
 * which checks the header, takes the pixel bytes as one block and widens each value; the
 * whole-file decoder then also requires the stream to be at its end. The encoder checks the sides
 * first, then fills a buffer of the exact final size.
 */
#include "tarvine/image/w7t.hpp"

#include <cstdint>
#include <cstring>

#include "tarvine/core/error.hpp"
#include "tarvine/image/codec_support.hpp"
#include "tarvine/util/bin_stream.hpp"

namespace tarvine {

namespace {

using namespace image_detail;

constexpr std::size_t w7t_header_size = 16;
constexpr std::int64_t w7t_max_side = 0xFFFF;
constexpr std::uint32_t transparent_value = 0x8000;
constexpr unsigned int transparent_pixel = 0xFF000000;

pixel_array read_w7t(bin_istream& in) {
    char signature[3];
    in.read_bytes(signature, sizeof signature);
    if (std::memcmp(signature, "w7t", sizeof signature) != 0)
        in.fail("Not an w7t image file.");
    if (in.read<std::uint8_t>() != 0)
        in.fail("Not an w7t image file.");
    for (int i = 0; i < 2; ++i)
        if (in.read<std::uint32_t>() != 0)
            in.fail("Invalid w7t header.");
    // The high byte is read in its own statement because the operands of | have no fixed order of
    // evaluation. Bytes 0x01 0x02 give 258.
    const auto read_be16 = [&in] {
        const std::int32_t high = in.read<std::uint8_t>();
        return high << 8 | in.read<std::uint8_t>();
    };
    const std::int32_t width = read_be16();
    const std::int32_t height = read_be16();
    const std::int32_t count = checked_pixel_count(width, height);
    // Taken before the image is made, so a header that claims more pixels than the file has fails
    // without allocating them. The product is 64-bit because twice the count can pass 32 bits.
    const unsigned char* values = take_bytes(in, 2 * std::uint64_t(count));
    pixel_array image(width, height);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t v = load_le16(values + 2 * i);
        // The value 0x7E00 splits into 31, 16 and 0 and becomes 0x00FF8300.
        image.elements[i] = (v & transparent_value) ? transparent_pixel
                                                    : expand_channel<5>((v >> 10) & 0x1F) << 16 |
                                                          expand_channel<5>((v >> 5) & 0x1F) << 8 |
                                                          expand_channel<5>(v & 0x1F);
    }
    return image;
}

}  // namespace

pixel_array decode_w7t(const std::string& bytes) {
    bin_istream in(bytes, std::string());
    return read_w7t(in);
}

pixel_array decode_w7t_file(const std::string& bytes) {
    bin_istream in(bytes, std::string());
    pixel_array image = read_w7t(in);
    if (in.position() != in.size())
        in.fail("Extra data past end of w7t file.");
    return image;
}

std::string encode_w7t(const pixel_array& image) {
    // Held in 64 bits so that the product of two sides of 65535 does not overflow below.
    const std::int64_t width = image.width(), height = image.height();
    if (width < 0 || height < 0 || width > w7t_max_side || height > w7t_max_side)
        BOOST_THROW_EXCEPTION(data_error("Image too large for w7t."));
    std::string out(w7t_header_size + 2 * static_cast<std::size_t>(width * height), '\0');
    std::memcpy(out.data(), "w7t", 4);  // with its terminating 0; the two reserved values stay 0
    out[12] = static_cast<char>(width >> 8);
    out[13] = static_cast<char>(width & 0xFF);
    out[14] = static_cast<char>(height >> 8);
    out[15] = static_cast<char>(height & 0xFF);
    char* p = out.data() + w7t_header_size;
    // The write pointer is captured by reference so that it advances from one pixel to the next.
    for_each_pixel(image, [&p](unsigned int pixel) {
        store_le16(p, (pixel >> 24) != 0 ? transparent_value
                                         : (pixel >> 19 & 0x1F) << 10 | (pixel >> 11 & 0x1F) << 5 |
                                               (pixel >> 3 & 0x1F));
        p += 2;
    });
    return out;
}

}  // namespace tarvine
