#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarvine {

// Compressed data comes from files the engine does not control (archives, downloads), so a
// decoder never trusts the sizes inside the data. A caller that knows the size (an archive
// entry records it) passes it and gets an error on any difference; every size, known or not,
// is capped by max_decompressed_size, which a few bytes of directory cannot raise.
inline constexpr std::uint64_t default_max_decompressed_size = std::uint64_t{512} << 20;  // bytes

// The most output one decoding call may produce; default_max_decompressed_size until set.
std::uint64_t max_decompressed_size();
void set_max_decompressed_size(std::uint64_t bytes);

// The most output a decoder may produce for this call. An expected size above the cap raises
// tarvine::data_error "Decompressed data is larger than the size limit", before any decoding.
std::uint64_t decompression_limit(std::optional<std::uint64_t> expected_size);

// The size of a decoder's first output buffer: the size claimed for the output (by the data or
// by the caller), but no more than `input_size` compressed bytes can decode to at `max_ratio`
// output bytes per input byte, and at most one byte past the limit, which shows output beyond
// it. A few bytes that claim gigabytes so get a small buffer, grown only as output appears.
std::uint64_t first_output_size(std::uint64_t claimed, std::uint64_t input_size,
                                std::uint64_t max_ratio, std::uint64_t limit);

// The next size of a decoder's output buffer once `current` bytes are full: double (at least
// 64 KiB), up to one byte past the limit.
std::uint64_t grown_output_size(std::uint64_t current, std::uint64_t limit);

// Makes a decoder's output `size` bytes long, keeping what it holds, with room for exactly that
// many (reserve_exact: the string's own growth would double its capacity, past the sizes chosen
// above). The new bytes are left for the decoder to write: the caller cuts the string back to
// what was decoded.
void resize_output(std::string& output, std::size_t size);

// Raises tarvine::data_error "Decompressed data is larger than expected".
[[noreturn]] void raise_decompressed_too_large();

// Raises tarvine::data_error when the output (or the size a frame declares) exceeds the limit
// or differs from the expected size.
void check_decompressed_size(std::uint64_t produced, std::optional<std::uint64_t> expected_size);

}  // namespace tarvine
