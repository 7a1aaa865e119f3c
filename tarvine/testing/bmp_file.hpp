#pragma once

// Writes small Windows bitmap files from plain pixels: the tests' fixture pictures and the
// pictures of the demo data are made by code, never kept as binary files. Header-only and free
// of the engine, so that the data tools include it without linking the test support.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvine::testing {

// An uncompressed 24-bit file, rows bottom-up as the format keeps them. `pixels` holds width ×
// height words 0x00RRGGBB, row after row from the top; the top byte is ignored.
inline std::string bmp_file(std::int32_t width, std::int32_t height,
                            const std::vector<std::uint32_t>& pixels) {
    const std::uint32_t row_bytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    const std::uint32_t pixel_bytes = row_bytes * static_cast<std::uint32_t>(height);
    constexpr std::uint32_t header_bytes = 14 + 40;
    std::string out;
    const auto put = [&out](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>(v >> (8 * i) & 0xff));
    };
    out += "BM";
    put(header_bytes + pixel_bytes, 4);
    put(0, 4);
    put(header_bytes, 4);
    put(40, 4);
    put(static_cast<std::uint32_t>(width), 4);
    put(static_cast<std::uint32_t>(height), 4);
    put(1, 2);   // planes
    put(24, 2);  // bits per pixel
    put(0, 4);   // no compression
    put(pixel_bytes, 4);
    put(2835, 4);  // 72 dots per inch, both ways
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (std::int32_t y = height - 1; y >= 0; --y) {
        const std::size_t start = out.size();
        for (std::int32_t x = 0; x < width; ++x)
            put(pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)],
                3);
        out.append(start + row_bytes - out.size(), '\0');
    }
    return out;
}

}  // namespace tarvine::testing
