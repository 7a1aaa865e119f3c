#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarvine {

// Decodes .xz data (several concatenated streams decode as one). With `expected_size` the
// output must be exactly that long; either way it may not exceed max_decompressed_size(). The
// decoder's memory is limited to max_lzma_decoder_memory. On failure `output` is unchanged.
void lzma_decompress(const std::string& input, std::string& output,
                     std::optional<std::uint64_t> expected_size = std::nullopt);
std::string lzma_decompress(const std::string& input,
                            std::optional<std::uint64_t> expected_size = std::nullopt);

// Encodes an .xz stream at preset 3 with a CRC64 check.
void lzma_compress(const std::string& input, std::string& output);
std::string lzma_compress(const std::string& input);

// Enough for every preset up to 9 (a 64 MiB dictionary); a stream asking for more is refused.
inline constexpr std::uint64_t max_lzma_decoder_memory = std::uint64_t{256} << 20;  // bytes

}  // namespace tarvine
