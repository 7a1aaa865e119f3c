#pragma once

#include <string>

// Authenticated secret-key encryption. An encrypted message is the 24-byte random nonce, the
// 16-byte authentication tag and the ciphertext (40 + n bytes for n message bytes).
namespace tarvine::secret_key_crypto {

// A new random 32-byte key.
std::string generate_key();

// Raises tarvine::data_error "Incorrect key size for secret key crypto." unless the key has
// 32 bytes.
std::string encrypt(const std::string& message, const std::string& key);

// Raises tarvine::data_error for a wrong key size, an input under 40 bytes, or any change to
// the encrypted bytes or key ("Secret key crypto authentication failure.").
std::string decrypt(const std::string& encrypted, const std::string& key);

}  // namespace tarvine::secret_key_crypto
