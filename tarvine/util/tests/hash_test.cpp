/*
 * Checks SHA-512 digests against fixed values, a hash that depends on a random key held by each
 * object, and secret-key encryption of whole strings. The encryption tests pass one key and one
 * sealed string through both decrypt and libsodium's own crypto_secretbox_easy, so the byte layout
 * is checked as well as the round trip. Failures are compared by exception type and message,
 * because the order in which key and message are checked decides which error is raised.
 */
#include "tarvine/util/hash.hpp"
#include "tarvine/util/hex.hpp"
#include "tarvine/util/secret_key_crypto.hpp"

#include "tarvine/testing/expect_error.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <set>

namespace tarvine {
namespace {

std::string hex_of(const sha512_digest& d) {
    return to_hex(std::string(d.begin(), d.end()));
}

TEST(Sha512, StandardDigests) {
    EXPECT_EQ(
        "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
        "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e",
        hex_of(sha512("")));
    EXPECT_EQ(
        "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
        "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
        hex_of(sha512("abc")));
}

TEST(Sha512, TwoPartsEqualTheJoinedBytes) {
    const std::string text = "The resource archive checks every entry.";
    // The text is 40 bytes long, so the splits fall at 0, 7, 14, 21, 28 and 35. The loop never
    // reaches an empty second part; the "ab" check with an empty second argument covers that.
    for (std::size_t split = 0; split <= text.size(); split += 7)
        EXPECT_EQ(sha512(text), sha512(text.substr(0, split), text.substr(split))) << split;
    EXPECT_EQ(sha512("ab"), sha512("", "ab"));
    EXPECT_EQ(sha512("ab"), sha512("ab", ""));
}

TEST(KeyedHash, StablePerObjectAndBucketed) {
    const keyed_hash h;
    EXPECT_EQ(h.hash("name"), h.hash("name"));
    EXPECT_NE(h.hash("name"), h.hash("Name"));
    for (const char* s : {"", "a", "tile", "door"}) {
        EXPECT_EQ(0u, h.bucket(s, 1));
        EXPECT_EQ(h.hash(s) % 7, h.bucket(s, 7));
    }
    // Random keys: two objects agreeing on several hashes would mean the key is not used.
    const keyed_hash other;
    // One equal hash could be chance, so the test fails only when both inputs agree.
    EXPECT_FALSE(h.hash("a") == other.hash("a") && h.hash("b") == other.hash("b"));
}

TEST(KeyedHash, BucketCountMustBePositive) {
    const keyed_hash h;
    for (const int n : {0, -1, -7})
        testing::expect_error<error>([&] { h.bucket("x", n); }, "Bucket count must be positive");
}

TEST(SecretKeyCrypto, LayoutIsNonceThenStandardBox) {
    const std::string key = secret_key_crypto::generate_key();
    ASSERT_EQ(32u, key.size());
    for (const std::string& message :
         {std::string(), std::string("attack at dawn"), std::string(1000, '\0')}) {
        const std::string sealed = secret_key_crypto::encrypt(message, key);
        // The 40 extra bytes are a 24-byte nonce and a 16-byte authentication tag: "attack at
        // dawn" has 14 bytes and seals to 54, the empty message to 40.
        ASSERT_EQ(40 + message.size(), sealed.size());
        std::string box(message.size() + crypto_secretbox_MACBYTES, '\0');
        // The nonce is random, so the expected box can only be rebuilt with the one in front of
        // the sealed text. The library reads just the first 24 bytes through that pointer.
        crypto_secretbox_easy(reinterpret_cast<unsigned char*>(box.data()),
                              reinterpret_cast<const unsigned char*>(message.data()),
                              message.size(), reinterpret_cast<const unsigned char*>(sealed.data()),
                              reinterpret_cast<const unsigned char*>(key.data()));
        EXPECT_EQ(box, sealed.substr(24));
        EXPECT_EQ(message, secret_key_crypto::decrypt(sealed, key));
    }
    const std::string a = secret_key_crypto::encrypt("same", key);
    const std::string b = secret_key_crypto::encrypt("same", key);
    // A nonce reused under the same key would make these two equal.
    EXPECT_NE(a, b);
    EXPECT_EQ("same", secret_key_crypto::decrypt(b, key));
}

TEST(SecretKeyCrypto, AnyChangedByteFailsAuthentication) {
    const std::string key = secret_key_crypto::generate_key();
    const std::string sealed = secret_key_crypto::encrypt("hello", key);
    // "hello" seals to 45 bytes: flips at 0 to 23 hit the nonce, 24 to 39 the tag and 40 to 44 the
    // ciphertext. Each must give the same error.
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        std::string damaged = sealed;
        damaged[i] ^= 0x01;
        testing::expect_error<data_error>([&] { secret_key_crypto::decrypt(damaged, key); },
                                          "Secret key crypto authentication failure.");
    }
    testing::expect_error<data_error>(
        [&] { secret_key_crypto::decrypt(sealed, secret_key_crypto::generate_key()); },
        "Secret key crypto authentication failure.");
}

TEST(SecretKeyCrypto, SizeErrorsKeyFirst) {
    const std::string key(32, 'k');
    const std::string short_key(31, 'k');
    // 39 bytes is one short of nonce plus tag. With the 31-byte key the same 39 bytes must report
    // the key, which shows that the key size is checked first.
    const struct {
        std::function<void()> call;
        const char* description;
    } cases[] = {
        {[&] { secret_key_crypto::encrypt("m", short_key); },
         "Incorrect key size for secret key crypto."},
        {[&] { secret_key_crypto::decrypt(std::string(39, 'x'), key); },
         "Encrypted message too short for secret key crypto."},
        {[&] { secret_key_crypto::decrypt(std::string(39, 'x'), short_key); },
         "Incorrect key size for secret key crypto."},
        {[&] { secret_key_crypto::decrypt(std::string(40, 'x'), key + "k"); },
         "Incorrect key size for secret key crypto."},
    };
    for (const auto& c : cases)
        testing::expect_error<data_error>(c.call, c.description);
}

}  // namespace
}  // namespace tarvine
