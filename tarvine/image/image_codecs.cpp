/*
 * Chooses a coder by file extension and hands the image or the bytes to it. Both directions look
 * the extension up in one constant table of function pointers, built on first use. An unknown
 * extension and a null coder are treated alike: a warning, then the engine's bitmap format.
 */
#include "tarvine/image/image_codecs.hpp"

#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/image/bitmap_format.hpp"
#include "tarvine/image/bmp.hpp"
#include "tarvine/image/kmr.hpp"
#include "tarvine/image/png.hpp"
#include "tarvine/image/w7t.hpp"

namespace tarvine {

namespace {

using pixel_array = multi_array<unsigned int, 2>;

// Writing a BMP is refused out loud rather than answered with no bytes, which a caller would
// store as if it were the picture.
std::string encode_bmp(const pixel_array&) {
    BOOST_THROW_EXCEPTION(data_error("Writing bmp images is not supported."));
}

// Null for an unknown extension; otherwise a pointer into the static map, which stays valid after
// the call.
const image_codec* find_codec(const std::string& extension) {
    const auto& codecs = image_codecs();
    const auto found = codecs.find(extension);
    return found == codecs.end() ? nullptr : &found->second;
}

void warn_unrecognized(const std::string& extension) {
    log_message(3, "Unrecognized image file extension: '%s'.", extension);
}

}  // namespace

const std::unordered_map<std::string, image_codec>& image_codecs() {
    static const std::unordered_map<std::string, image_codec> codecs{
        {"png", {static_cast<image_codec::encoder_function>(&encode_png), &decode_png}},
        {"bmp", {&encode_bmp, &decode_bmp}},
        {"bitmap", {&encode_bitmap, &decode_bitmap}},
        {"kmr", {nullptr, &decode_kmr}},
        {"w7t", {&encode_w7t, &decode_w7t_file}},
    };
    return codecs;
}

std::string encode_image(const pixel_array& image, const std::string& extension) {
    const image_codec* codec = find_codec(extension);
    // "kmr" is found but has no encoder, so it is written as an engine bitmap, although
    // decode_image hands "kmr" bytes to decode_kmr.
    if (codec && codec->encoder)
        return codec->encoder(image);
    warn_unrecognized(extension);
    return encode_bitmap(image);
}

pixel_array decode_image(const std::string& bytes, const std::string& extension) {
    const image_codec* codec = find_codec(extension);
    if (codec && codec->decoder)
        return codec->decoder(bytes);
    warn_unrecognized(extension);
    // Bytes in another format end in decode_bitmap's parse_error, after the warning was logged.
    return decode_bitmap(bytes);
}

bool has_image_codec(const std::string& extension) {
    return find_codec(extension) != nullptr;
}

}  // namespace tarvine
