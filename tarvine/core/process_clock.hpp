#pragma once

// How long the process has run, counted from the kernel's record of its start, so that what
// happens before main (loading the program and its libraries, static initialisers) counts too.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvine {

// Milliseconds since the process started, at the kernel's clock-tick resolution (10 ms on
// Linux); empty where the system does not tell.
std::optional<std::int64_t> process_age_ms();

// The start time of a "/proc/PID/stat" line (its 22nd field), in clock ticks after boot; empty
// when the line has no such field. The command name in parentheses may hold spaces and
// parentheses itself, so the fields are counted after its last ')'.
std::optional<std::uint64_t> stat_start_ticks(std::string_view stat_line);

// The monotonic clock (CLOCK_MONOTONIC) in milliseconds: the clock other programs on the machine
// can read too, so that they can line up the times a process reports with their own.
std::int64_t monotonic_ms();

}  // namespace tarvine
