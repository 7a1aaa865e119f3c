#include "tarvine/image/bmp.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>

#include "tarvine/image/codec_support.hpp"
#include "tarvine/util/bin_stream.hpp"

namespace tarvine {

namespace {

using namespace image_detail;

constexpr std::int32_t os2_header_size = 12;
constexpr std::int64_t file_header_size = 14;
constexpr std::uint32_t compression_none = 0;
constexpr std::uint32_t compression_bit_fields = 3;
constexpr std::size_t max_palette_entries = 256;

// One colour channel of a file's pixel value: the bits under its mask, scaled so that the mask's
// full value becomes 255. In 64 bits, since a mask may be up to 32 bits wide.
struct channel {
    explicit channel(std::uint32_t m) : mask(m), shift(m ? std::countr_zero(m) : 0) {}

    std::uint32_t operator()(std::uint32_t value) const {
        if (mask == 0)
            return 0;
        return static_cast<std::uint32_t>(std::uint64_t{(value & mask) >> shift} * 255 /
                                          (mask >> shift));
    }

    std::uint32_t mask;
    int shift;
};

// The bytes a pixel takes in a row; 0 for the depths this reader refuses (1, 2 and 4 bits have no
// row rule here, and the others are not bitmap depths).
int bytes_per_pixel(unsigned bits) {
    switch (bits) {
        case 8:
            return 1;
        case 15:
        case 16:
            return 2;
        case 24:
            return 3;
        case 32:
            return 4;
        default:
            return 0;
    }
}

}  // namespace

pixel_array decode_bmp(const std::string& bytes) {
    bin_istream in(bytes, std::string());
    const auto b = in.read<std::uint8_t>();
    const auto m = in.read<std::uint8_t>();
    if (b != 'B' || m != 'M')
        in.fail("Missing bmp file marker.");
    in.read<std::uint32_t>();  // file size
    in.read<std::uint32_t>();  // reserved
    const std::uint32_t data_offset = in.read<std::uint32_t>();
    const std::int32_t header_size = in.read<std::int32_t>();
    const bool os2 = header_size == os2_header_size;

    std::int64_t width, height;
    unsigned bits;
    std::uint32_t compression = compression_none;
    std::uint32_t colours_used = 0;
    if (os2) {
        width = in.read<std::uint16_t>();
        height = in.read<std::uint16_t>();
        in.read<std::uint16_t>();  // planes
        bits = in.read<std::uint16_t>();
    } else {
        width = in.read<std::int32_t>();
        height = in.read<std::int32_t>();
        in.read<std::uint16_t>();  // planes
        bits = in.read<std::uint16_t>();
        compression = in.read<std::uint32_t>();
        in.read<std::uint32_t>();  // image size
        in.read<std::int32_t>();   // horizontal resolution
        in.read<std::int32_t>();   // vertical resolution
        colours_used = in.read<std::uint32_t>();
        in.read<std::uint32_t>();  // colours important
    }
    if (compression != compression_none && compression != compression_bit_fields)
        in.fail("Compressed BMP files not supported.");
    const int pixel_bytes = bytes_per_pixel(bits);
    // A height of INT32_MIN has no magnitude that an image side holds.
    const std::int64_t rows = height < 0 ? -height : height;
    if (pixel_bytes == 0 || width < 0 || height == std::numeric_limits<std::int32_t>::min() ||
        width * rows > std::numeric_limits<std::int32_t>::max())
        in.fail("Unsupported bmp file.");

    // Without anything between header and pixels, an uncompressed file cannot hold masks and has
    // the usual ones; otherwise the masks follow, as in a bit-field file.
    std::uint32_t masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
    const std::int64_t header_end = file_header_size + header_size;
    if (compression == compression_none && data_offset == header_end) {
        if (bits == 15 || bits == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        }
    } else if (bits == 15 || bits == 16 || bits == 32) {
        for (std::uint32_t& mask : masks)
            mask = in.read<std::uint32_t>();
    }
    const channel red(masks[0]), green(masks[1]), blue(masks[2]);

    // An index past the entries read picks opaque black.
    std::array<std::uint32_t, max_palette_entries> palette{};
    const std::uint32_t entries = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        bits <= 8 && colours_used == 0 ? 1u << bits : colours_used, max_palette_entries));
    if (entries > 0) {
        // The palette follows the whole header: masks within a larger header are not entries.
        if (header_end > std::int64_t(in.position()))
            in.seek(static_cast<std::uint64_t>(header_end));
        for (std::uint32_t i = 0; i < entries; ++i) {
            if (os2) {
                const std::uint32_t entry_blue = in.read<std::uint8_t>();
                const std::uint32_t entry_green = in.read<std::uint8_t>();
                palette[i] =
                    entry_blue | entry_green << 8 | std::uint32_t{in.read<std::uint8_t>()} << 16;
            } else {
                palette[i] = in.read<std::uint32_t>();
            }
        }
    }

    // Rows are padded to 4 bytes; the last one needs only its pixels.
    in.seek(data_offset);
    const std::int64_t row_bytes = width * pixel_bytes;
    const std::int64_t stride = (row_bytes + 3) / 4 * 4;
    const unsigned char* data =
        take_bytes(in, rows == 0 ? 0 : static_cast<std::uint64_t>(stride * (rows - 1) + row_bytes));

    pixel_array image(static_cast<std::int32_t>(width), static_cast<std::int32_t>(rows));
    for (std::int64_t r = 0; r < rows && width > 0; ++r) {
        // A positive height stores the bottom row first.
        const auto y = static_cast<std::int32_t>(height > 0 ? rows - 1 - r : r);
        const unsigned char* p = data + r * stride;
        unsigned int* out = &image(0, y);
        for (std::int64_t x = 0; x < width; ++x, p += pixel_bytes) {
            std::uint32_t value;
            switch (pixel_bytes) {
                case 1:
                    value = palette[*p];
                    break;
                case 2:
                    value = load_le16(p);
                    break;
                case 3:
                    value =
                        std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
                    break;
                default:
                    value = load_le32(p);
                    break;
            }
            out[x] = red(value) << 16 | green(value) << 8 | blue(value);
        }
    }
    return image;
}

}  // namespace tarvine
