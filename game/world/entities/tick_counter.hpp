#pragma once

// Counters that go up once a tick for as long as a state lasts. A saved game or a state that
// never ends can bring one to the 32-bit limit, where it stays rather than wrapping negative.

#include <cstdint>
#include <limits>

namespace tarvine::corvel {

// Adds one unless the counter is at the limit; the new value.
constexpr std::int32_t count_up(std::int32_t& counter) noexcept {
    if (counter < std::numeric_limits<std::int32_t>::max())
        ++counter;
    return counter;
}

}  // namespace tarvine::corvel
