/*
 * Decides how much output a decoder may produce and how its buffer grows towards that bound. A
 * decoder gets its limit from decompression_limit, starts at first_output_size, enlarges through
 * grown_output_size and resize_output, and has the final size judged by check_decompressed_size.
 * The cap behind the limit is shared by the whole process.
 */
#include "tarvine/libs/decompression_limit.hpp"

#include "tarvine/core/error.hpp"
#include "tarvine/libs/buffer_memory.hpp"

#include <boost/throw_exception.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace tarvine {

namespace {
std::atomic<std::uint64_t> size_cap{default_max_decompressed_size};
}  // namespace

std::uint64_t max_decompressed_size() {
    return size_cap.load(std::memory_order_relaxed);
}

void set_max_decompressed_size(std::uint64_t bytes) {
    size_cap.store(bytes, std::memory_order_relaxed);
}

std::uint64_t decompression_limit(std::optional<std::uint64_t> expected_size) {
    const std::uint64_t cap = max_decompressed_size();
    if (!expected_size)
        return cap;
    if (*expected_size > cap)
        BOOST_THROW_EXCEPTION(data_error("Decompressed data is larger than the size limit"));
    return *expected_size;
}

namespace {

constexpr std::uint64_t smallest_growth = 64 << 10;  // bytes

// At the maximum, adding one would wrap to 0 and ask for an empty buffer.
std::uint64_t past_limit(std::uint64_t limit) {
    return limit == UINT64_MAX ? limit : limit + 1;
}

}  // namespace

std::uint64_t first_output_size(std::uint64_t claimed, std::uint64_t input_size,
                                std::uint64_t max_ratio, std::uint64_t limit) {
    // max_ratio must not be 0. The added byte keeps empty input from giving size 0; 100 bytes at
    // ratio 4 give 404.
    const std::uint64_t plausible =
        input_size > UINT64_MAX / max_ratio - 1 ? UINT64_MAX : (input_size + 1) * max_ratio;
    return std::min({claimed, plausible, past_limit(limit)});
}

// With a limit of 1000000, 800000 grows to 1000001 and then no further, so the caller must raise
// once output passes the limit.
std::uint64_t grown_output_size(std::uint64_t current, std::uint64_t limit) {
    const std::uint64_t doubled = current > UINT64_MAX / 2 ? UINT64_MAX : 2 * current;
    return std::min(std::max(doubled, smallest_growth), past_limit(limit));
}

void resize_output(std::string& output, std::size_t size) {
    reserve_exact(output, size);
    resize_for_overwrite(output, size);
}

void raise_decompressed_too_large() {
    BOOST_THROW_EXCEPTION(data_error("Decompressed data is larger than expected"));
}

void check_decompressed_size(std::uint64_t produced, std::optional<std::uint64_t> expected_size) {
    if (produced > decompression_limit(expected_size))
        raise_decompressed_too_large();
    // Anything above the expected size was raised just before, so a difference here means too
    // little output.
    if (expected_size && produced != *expected_size)
        BOOST_THROW_EXCEPTION(data_error("Decompressed data is smaller than expected"));
}

}  // namespace tarvine
