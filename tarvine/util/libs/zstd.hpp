#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarvine {

// Decodes one zstd frame that declares its content size. With `expected_size` the declared
// and decoded sizes must equal it; either way they must stay within max_decompressed_size(),
// and the output grows only as the decoder produces it.
// Every failure is tarvine::data_error "Compressed file is corrupt" or a size error.
std::string zstd_decompress(const std::string& input,
                            std::optional<std::uint64_t> expected_size = std::nullopt);
// Replaces `output` only on success.
void zstd_decompress_into(const std::string& input, std::string& output,
                          std::optional<std::uint64_t> expected_size = std::nullopt);

// One frame at level 22 with its content size recorded.
std::string zstd_compress(const std::string& input);
void zstd_compress_into(const std::string& input, std::string& output);

}  // namespace tarvine
