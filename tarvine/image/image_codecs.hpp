#pragma once

// Images by file extension: "png", "bmp", "bitmap" (the engine's own format), "kmr" and "w7t",
// compared byte for byte (case-sensitive, without a dot). An extension without the needed coder
// falls back to the engine's bitmap format after a warning; the coders' own errors reach the
// caller unchanged.

#include <string>
#include <unordered_map>

#include "tarvine/util/multi_array.hpp"

namespace tarvine {

struct image_codec {
    using encoder_function = std::string (*)(const multi_array<unsigned int, 2>&);
    using decoder_function = multi_array<unsigned int, 2> (*)(const std::string&);

    // Either may be null: there is no KMR writer.
    encoder_function encoder = nullptr;
    decoder_function decoder = nullptr;
};

// The five codecs by extension. The map is built in its static's initialiser, so first calls
// from several threads at once are safe.
const std::unordered_map<std::string, image_codec>& image_codecs();

// "bmp" raises tarvine::data_error "Writing bmp images is not supported."; an extension without an
// encoder logs "Unrecognized image file extension: '%s'." (warning) and writes the engine bitmap.
std::string encode_image(const multi_array<unsigned int, 2>& image, const std::string& extension);

// An extension without a decoder logs the same warning and reads the engine bitmap.
multi_array<unsigned int, 2> decode_image(const std::string& bytes, const std::string& extension);

// True for the five extensions, whatever coders they have.
bool has_image_codec(const std::string& extension);

}  // namespace tarvine
