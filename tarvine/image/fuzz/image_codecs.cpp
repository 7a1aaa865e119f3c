// Gives any bytes to each of the five decoders through the codec registry: only the decoders'
// own errors may come out, never a crash, a hang or a huge allocation. Where the format has a
// writer, what was decoded is written and read again and must come back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tarvine/core/error.hpp"
#include "tarvine/image/image_codecs.hpp"

namespace {

struct format {
    const char* extension;
    bool round_trip;
};

constexpr format formats[] = {
    {"png", true}, {"bmp", false}, {"bitmap", true}, {"kmr", false}, {"w7t", true},
};

// A PNG may claim up to 2^28 pixels from a few bytes of well-compressed data. Decoding that is
// allowed; writing and reading it again would hold three such pictures at once, past the
// fuzzer's memory limit, so the round trip is left to smaller ones.
constexpr std::size_t round_trip_pixels = std::size_t{1} << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const format& f : formats) {
        tarvine::multi_array<unsigned int, 2> image;
        try {
            image = tarvine::decode_image(bytes, f.extension);
        } catch (const tarvine::error&) {
            continue;
        } catch (const std::length_error&) {
            // A KMR or W7T size no image can hold.
            continue;
        }
        if (!f.round_trip || image.elements.size() > round_trip_pixels)
            continue;
        if (tarvine::decode_image(tarvine::encode_image(image, f.extension), f.extension) != image)
            std::abort();
    }
    return 0;
}
