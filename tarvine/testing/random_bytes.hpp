#pragma once

// Bytes of every value for tests of codecs, archives and encodings: the same from run to run.

#include <cstddef>
#include <random>
#include <string>

namespace tarvine::testing {

// The next n bytes of the generator.
inline std::string random_bytes(std::mt19937& random, std::size_t n) {
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// n bytes that depend only on the seed.
inline std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    return random_bytes(random, n);
}

}  // namespace tarvine::testing
