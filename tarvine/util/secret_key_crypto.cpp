/*
 * Encrypts with libsodium's secretbox into one string. encrypt puts a new random nonce in front
 * and decrypt reads it back from there, so a caller has to keep only the result and the key. Both
 * check the key's length before handing its bytes to the library.
 */
#include "tarvine/util/secret_key_crypto.hpp"

#include "tarvine/core/error.hpp"
#include "tarvine/util/hash.hpp"

#include <sodium.h>
#include <boost/throw_exception.hpp>

namespace tarvine::secret_key_crypto {

namespace {

constexpr std::size_t header_size = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
static_assert(header_size == 40);

unsigned char* bytes(std::string& s) {
    return reinterpret_cast<unsigned char*>(s.data());
}
const unsigned char* bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// libsodium takes the key as a bare pointer and reads 32 bytes from it, so a shorter string would
// be read past its end.
void check_key(const std::string& key) {
    if (key.size() != crypto_secretbox_KEYBYTES)
        BOOST_THROW_EXCEPTION(data_error("Incorrect key size for secret key crypto."));
}

}  // namespace

std::string generate_key() {
    init_sodium();
    std::string key(crypto_secretbox_KEYBYTES, '\0');
    crypto_secretbox_keygen(bytes(key));
    return key;
}

std::string encrypt(const std::string& message, const std::string& key) {
    check_key(key);
    init_sodium();
    std::string result(message.size() + header_size, '\0');
    // The nonce must be in place before the next call, which reads it from the start of this same
    // buffer.
    randombytes_buf(bytes(result), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(bytes(result) + crypto_secretbox_NONCEBYTES, bytes(message),
                          message.size(), bytes(result), bytes(key));
    return result;
}

std::string decrypt(const std::string& encrypted, const std::string& key) {
    check_key(key);
    if (encrypted.size() < header_size)
        BOOST_THROW_EXCEPTION(data_error("Encrypted message too short for secret key crypto."));
    init_sodium();
    // An input of 45 bytes gives a 5-byte message, and the call below gets 21 bytes, tag and
    // ciphertext. Exactly 40 bytes stand for an empty message.
    std::string result(encrypted.size() - header_size, '\0');
    if (crypto_secretbox_open_easy(bytes(result), bytes(encrypted) + crypto_secretbox_NONCEBYTES,
                                   encrypted.size() - crypto_secretbox_NONCEBYTES, bytes(encrypted),
                                   bytes(key)) != 0)
        BOOST_THROW_EXCEPTION(data_error("Secret key crypto authentication failure."));
    return result;
}

}  // namespace tarvine::secret_key_crypto
