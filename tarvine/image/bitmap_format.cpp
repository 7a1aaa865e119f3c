/*
 * Converts between a pixel array and the bytes of the engine's bitmap format, entirely in memory.
 * Encoding checks the sides, sizes the output once and fills header and pixels by offset. Decoding
 * reads the same fields in the same order and creates the image only after the sizes and the byte
 * count have been checked. Pixels move as one block where memory already has the file's layout,
 * and one by one otherwise.
 */
#include "tarvine/image/bitmap_format.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "tarvine/core/error.hpp"
#include "tarvine/image/codec_support.hpp"
#include "tarvine/util/bin_stream.hpp"

namespace tarvine {

namespace {

using namespace image_detail;

// The 15 characters and the 0 that ends them.
constexpr char signature[] = "Quorvell bitmap";
constexpr std::size_t signature_size = sizeof signature;
// 16 signature bytes and three 4-byte fields put the first pixel at byte 28.
constexpr std::size_t header_size = signature_size + 12;
constexpr std::uint32_t max_side = 131071;

}  // namespace

std::string encode_bitmap(const pixel_array& image) {
    const std::int64_t width = image.width(), height = image.height();
    if (width < 0 || height < 0 || width > max_side || height > max_side)
        BOOST_THROW_EXCEPTION(data_error("Unreasonably large bitmap."));
    std::string out(header_size + 4 * static_cast<std::size_t>(width * height), '\0');
    std::memcpy(out.data(), signature, signature_size);
    store_le32(out.data() + 16, 0);
    store_le32(out.data() + 20, static_cast<std::uint32_t>(width));
    store_le32(out.data() + 24, static_cast<std::uint32_t>(height));
    char* p = out.data() + header_size;
    // The block copy needs both: the file's byte order in memory, and elements stored row by row
    // without gaps.
    if (std::endian::native == std::endian::little && image.is_canonical()) {
        if (!image.elements.empty())
            std::memcpy(p, image.elements.data(), 4 * image.elements.size());
    } else {
        for_each_pixel(image, [&p](unsigned int pixel) {
            store_le32(p, pixel);
            p += 4;
        });
    }
    return out;
}

pixel_array decode_bitmap(const std::string& bytes) {
    bin_istream in(bytes, "Anonymous bitmap");
    char read_signature[signature_size - 1];
    in.read_bytes(read_signature, sizeof read_signature);
    if (std::memcmp(read_signature, signature, sizeof read_signature) != 0)
        in.fail("Not a quorvell bitmap.");
    if (in.read<std::uint8_t>() != 0)
        in.fail("Not a quorvell bitmap.");
    if (in.read<std::int32_t>() != 0)
        in.fail("Unsupported bitmap version.");
    // Unsigned, so that a negative side is too large as well.
    const std::uint32_t width = in.read<std::uint32_t>();
    const std::uint32_t height = in.read<std::uint32_t>();
    // Each side can pass while the product does not: 65536 * 32768 is 2^31, one more than the
    // limit.
    if (width > max_side || height > max_side ||
        std::uint64_t{width} * height > std::numeric_limits<std::int32_t>::max())
        in.fail("Unreasonably large bitmap.");
    const std::uint64_t count = std::uint64_t{width} * height;
    // Points into the stream's data, so `in` must outlive the copying below.
    const unsigned char* pixels = take_bytes(in, 4 * count);
    // A 2 × 3 image must be exactly 28 + 24 = 52 bytes long.
    if (in.position() != in.size())
        in.fail("Extra data past end of bitmap.");

    pixel_array image(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    if (std::endian::native == std::endian::little) {
        if (count > 0)
            std::memcpy(image.elements.data(), pixels, 4 * count);
    } else {
        for (std::uint64_t i = 0; i < count; ++i)
            image.elements[i] = load_le32(pixels + 4 * i);
    }
    return image;
}

}  // namespace tarvine
