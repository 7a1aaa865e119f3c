/*
 * Gets the age of the running process by turning the kernel's start tick into milliseconds and
 * subtracting it from a clock that also counts from boot. An unreadable stat file reaches the
 * parser as an empty line, which yields no value.
 */
#include "tarvine/core/process_clock.hpp"

#include <time.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

namespace tarvine {

std::optional<std::uint64_t> stat_start_ticks(std::string_view stat_line) {
    const std::size_t name_end = stat_line.rfind(')');
    if (name_end == std::string_view::npos)
        return std::nullopt;
    // After the name come the fields from the 3rd on; the start time is the 22nd.
    std::string_view rest = stat_line.substr(name_end + 1);
    // Pass 0 of the loop stands on the 3rd field, so pass 19 stands on the 22nd.
    constexpr int fields_to_skip = 22 - 3;
    for (int field = 0; field <= fields_to_skip; ++field) {
        const std::size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(start);
        const std::size_t end = std::min(rest.find(' '), rest.size());
        if (field == fields_to_skip) {
            std::uint64_t ticks = 0;
            const auto [stop, failed] = std::from_chars(rest.data(), rest.data() + end, ticks);
            if (failed != std::errc() || stop != rest.data() + end)
                return std::nullopt;
            return ticks;
        }
        rest.remove_prefix(end);
    }
    return std::nullopt;
}

std::optional<std::int64_t> process_age_ms() {
    std::ifstream stat("/proc/self/stat");
    const std::string line{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
    const std::optional<std::uint64_t> start = stat_start_ticks(line);
    const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
    timespec now{};
    // CLOCK_BOOTTIME goes on counting while the machine is suspended, as the start tick does;
    // CLOCK_MONOTONIC would make the age too small after a suspend.
    if (!start || ticks_per_second <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return std::nullopt;
    const std::int64_t now_ms = std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
    // Multiplying first keeps the part below a second: tick 12345 at 100 per second gives 123450
    // ms.
    return now_ms - static_cast<std::int64_t>(*start * 1000 / ticks_per_second);
}

std::int64_t monotonic_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

}  // namespace tarvine
