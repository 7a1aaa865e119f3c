#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace tarvine::testing {

// n bytes that depend only on the seed.
inline std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

}  // namespace tarvine::testing
