#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tarvine {

// A SHA-512 digest in its standard byte order.
using sha512_digest = std::array<std::uint8_t, 64>;

sha512_digest sha512(const std::string& bytes);
// The digest of `first` followed by `second`, without joining them.
sha512_digest sha512(const std::string& first, const std::string& second);

// A keyed 64-bit short hash (SipHash-2-4) with a random key drawn at construction, so hashes
// are stable for one object and differ between objects and runs.
class keyed_hash {
public:
    keyed_hash();

    std::uint64_t hash(const std::string& bytes) const;
    // hash(bytes) modulo n; raises tarvine::error unless n > 0.
    std::uint32_t bucket(const std::string& bytes, std::int32_t n) const;

private:
    std::array<unsigned char, 16> key_{};
};

// libsodium must be initialised once before its first use; safe to call from any thread.
void init_sodium();

}  // namespace tarvine
