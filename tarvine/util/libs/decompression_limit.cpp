/*
 * Keeps one process-wide cap on decompressed output and checks sizes against it. An expected size
 * replaces the cap as the limit, but may not exceed it.
 */
#include "tarvine/util/libs/decompression_limit.hpp"

#include "tarvine/core/error.hpp"

#include <boost/throw_exception.hpp>

#include <atomic>

namespace tarvine {

namespace {
// Relaxed access is enough because no other data is published through this value.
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

void raise_decompressed_too_large() {
    BOOST_THROW_EXCEPTION(data_error("Decompressed data is larger than expected"));
}

void check_decompressed_size(std::uint64_t produced, std::optional<std::uint64_t> expected_size) {
    if (produced > decompression_limit(expected_size))
        raise_decompressed_too_large();
    // Excess has already raised, so a difference here means too little: with 100 expected, 101
    // fails above and 99 here.
    if (expected_size && produced != *expected_size)
        BOOST_THROW_EXCEPTION(data_error("Decompressed data is smaller than expected"));
}

}  // namespace tarvine
