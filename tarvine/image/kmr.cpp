/*
 * Turns a KMR file into opaque pixels in one forward pass, checking the signature and size before
 * it converts any sample.
 */
#include "tarvine/image/kmr.hpp"

#include <cstdint>

#include "tarvine/image/codec_support.hpp"
#include "tarvine/util/bin_stream.hpp"

namespace tarvine {

namespace {

using namespace image_detail;

// "KMR" and 0x10, read as one little-endian value.
constexpr std::uint32_t kmr_signature = 'K' | 'M' << 8 | 'R' << 16 | 0x10u << 24;

}  // namespace

pixel_array decode_kmr(const std::string& bytes) {
    bin_istream in(bytes, std::string());
    if (in.read<std::uint32_t>() != kmr_signature)
        in.fail("Not a kmr image file.");
    const std::int32_t width = in.read<std::int32_t>();
    const std::int32_t height = in.read<std::int32_t>();
    const std::int32_t count = checked_pixel_count(width, height);
    // Taken before the image is allocated, so a header of 46340 x 46340 over no data fails
    // cheaply; its 2147395600 pixels fit an int32, but twice that needs the 64-bit product.
    const unsigned char* values = take_bytes(in, 2 * std::uint64_t(count));
    pixel_array image(width, height);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t v = load_le16(values + 2 * i);
        // 0xF800 splits into 31, 0, 0, pure red; the top byte stays 0, meaning no transparency.
        image.elements[i] = expand_channel<5>(v >> 11) << 16 |
                            expand_channel<6>((v >> 5) & 0x3F) << 8 | expand_channel<5>(v & 0x1F);
    }
    return image;
}

}  // namespace tarvine
