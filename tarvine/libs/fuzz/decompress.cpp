// Feeds arbitrary bytes to both decoders and to text normalisation: any outcome but a result or
// an engine error (a crash, a sanitizer report, a huge allocation) is a fault.

#include "tarvine/core/error.hpp"
#include "tarvine/libs/lzma.hpp"
#include "tarvine/libs/zstd.hpp"
#include "tarvine/util/normalize_text.hpp"

#include <utf8.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {
// Archive entries record their size, so the decoders are fuzzed the way the archive calls them.
constexpr std::uint64_t expected_size = 1 << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    try {
        tarvine::lzma_decompress(input, expected_size);
    } catch (const tarvine::exception&) {
    }
    try {
        tarvine::zstd_decompress(input, expected_size);
    } catch (const tarvine::exception&) {
    }
    try {
        tarvine::normalize_text(input);
    } catch (const utf8::invalid_utf16&) {
    }
    return 0;
}
