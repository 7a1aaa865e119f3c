/*
 * Computes SHA-512 digests and keyed short hashes through libsodium. Both digest functions and the
 * keyed_hash constructor run init_sodium first, so callers need no set-up order. Once constructed,
 * a keyed_hash only reads its key, and bucket reduces the result of hash.
 */
#include "tarvine/util/hash.hpp"

#include "tarvine/core/error.hpp"

#include <sodium.h>
#include <boost/throw_exception.hpp>

#include <cstring>

namespace tarvine {

void init_sodium() {
    // If the initialiser throws, the static stays uninitialised and the next call tries again.
    static const bool ready = [] {
        // A repeated sodium_init returns 1, so only a negative result is a failure.
        if (sodium_init() < 0)
            BOOST_THROW_EXCEPTION(error("libsodium could not be initialised"));
        return true;
    }();
    (void)ready;
}

sha512_digest sha512(const std::string& bytes) {
    init_sodium();
    sha512_digest digest{};
    crypto_hash_sha512(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size());
    return digest;
}

sha512_digest sha512(const std::string& first, const std::string& second) {
    init_sodium();
    sha512_digest digest{};
    crypto_hash_sha512_state state;
    crypto_hash_sha512_init(&state);
    // Only the joined byte sequence matters: ("ab", "c") and ("a", "bc") give the same digest.
    crypto_hash_sha512_update(&state, reinterpret_cast<const unsigned char*>(first.data()),
                              first.size());
    crypto_hash_sha512_update(&state, reinterpret_cast<const unsigned char*>(second.data()),
                              second.size());
    crypto_hash_sha512_final(&state, digest.data());
    return digest;
}

static_assert(crypto_shorthash_KEYBYTES == 16 && crypto_shorthash_BYTES == 8);

keyed_hash::keyed_hash() {
    init_sodium();
    crypto_shorthash_keygen(key_.data());
}

std::uint64_t keyed_hash::hash(const std::string& bytes) const {
    unsigned char out[crypto_shorthash_BYTES];
    crypto_shorthash(out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                     key_.data());
    std::uint64_t value = 0;
    // The copy uses the machine's byte order.
    std::memcpy(&value, out, sizeof value);
    return value;
}

std::uint32_t keyed_hash::bucket(const std::string& bytes, std::int32_t n) const {
    // Checked before the cast, which would turn a negative n into a huge modulus; zero would
    // divide by zero.
    if (n <= 0)
        BOOST_THROW_EXCEPTION(error("Bucket count must be positive"));
    return static_cast<std::uint32_t>(hash(bytes) % static_cast<std::uint64_t>(n));
}

}  // namespace tarvine
