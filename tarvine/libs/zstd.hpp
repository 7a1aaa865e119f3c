#pragma once

#include <cstdint>
#include <optional>
#include <string>

typedef struct ZSTD_DCtx_s ZSTD_DCtx;

namespace tarvine {

// Decodes one zstd frame that declares its content size. With `expected_size` the declared
// and decoded sizes must equal it; either way they must stay within max_decompressed_size(),
// and the output never starts larger than the input could possibly hold.
// Every failure is tarvine::data_error "Compressed file is corrupt" or a size error.
std::string zstd_decompress(const std::string& input,
                            std::optional<std::uint64_t> expected_size = std::nullopt);
// Replaces `output` only on success.
void zstd_decompress_into(const std::string& input, std::string& output,
                          std::optional<std::uint64_t> expected_size = std::nullopt);

// A decoder context for many frames, one after the other: setting one up costs about as much
// as decoding a small file. Not for use by several threads at once.
class zstd_decoder {
public:
    zstd_decoder();
    ~zstd_decoder();
    zstd_decoder(const zstd_decoder&) = delete;
    zstd_decoder& operator=(const zstd_decoder&) = delete;

    // As zstd_decompress.
    std::string decompress(const std::string& input,
                           std::optional<std::uint64_t> expected_size = std::nullopt);

private:
    ZSTD_DCtx* context_;
};

// One frame at level 22 with its content size recorded.
std::string zstd_compress(const std::string& input);
void zstd_compress_into(const std::string& input, std::string& output);

}  // namespace tarvine
