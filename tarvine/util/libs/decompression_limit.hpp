#pragma once

#include <cstdint>
#include <optional>

namespace tarvine {

// Compressed data comes from files the engine does not control (archives, downloads), so a
// decoder never trusts the sizes inside the data. A caller that knows the size (an archive
// entry records it) passes it and gets an error on any difference; without it the output is
// capped here.
inline constexpr std::uint64_t max_decompressed_size = std::uint64_t{1} << 30; // bytes

// The most output a decoder may produce for this call.
std::uint64_t decompression_limit(std::optional<std::uint64_t> expected_size);

// Raises tarvine::data_error "Decompressed data is larger than expected".
[[noreturn]] void raise_decompressed_too_large();

// Raises tarvine::data_error when the output (or the size a frame declares) exceeds the limit
// or differs from the expected size.
void check_decompressed_size(std::uint64_t produced, std::optional<std::uint64_t> expected_size);

} // namespace tarvine
