/*
 * Hashes and checks passwords, makes random tokens and ids, and compares secrets, all on top of
 * OpenSSL. Hashing draws a fresh salt, derives a digest and writes both into one text with the
 * iteration count; verifying takes that text apart and derives again with the values found in it.
 * The hex helpers carry bytes to text and back for both directions. A failure inside OpenSSL's
 * generator or key derivation is thrown as StorageError, while a malformed stored text just fails
 * to verify.
 */
#include "app/keyrush-server/Secrets.hpp"

#include "app/keyrush-server/Storage.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <charconv>
#include <vector>

namespace keyrush::server {
namespace {

constexpr std::size_t SALT_BYTES = 16;
// Verification demands exactly this length, so changing it makes digests stored earlier fail. The
// salt length above is free to change, because verify takes whatever salt the text holds.
constexpr std::size_t DIGEST_BYTES = 32;
constexpr std::string_view SCHEME = "pbkdf2-sha256";

// Writes the high half of each byte first, so the byte 0xaf becomes "af", or "AF" with upper set.
std::string toHex(const unsigned char* bytes, std::size_t size, bool upper = false) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0xf]);
    }
    return text;
}

// An empty text succeeds with no bytes. On failure the output may hold the bytes decoded before
// the bad pair, so callers must not use it then.
bool fromHex(std::string_view text, std::vector<unsigned char>& bytes) {
    if (text.size() % 2 != 0) {
        return false;
    }
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        // from_chars stops quietly at the first character that is no digit. For "4g" it reads 4
        // and ends one character early, which only the end check catches.
        if (error != std::errc() || end != text.data() + i + 2) {
            return false;
        }
        bytes.push_back(static_cast<unsigned char>(value));
    }
    return true;
}

void randomBytes(unsigned char* bytes, std::size_t size) {
    // A failed generator must not go unnoticed, or the zeroed buffers of the callers would be used
    // as salts and tokens.
    if (RAND_bytes(bytes, static_cast<int>(size)) != 1) {
        throw StorageError("the system's random generator failed");
    }
}

// The same password, salt and iteration count give the same digest, which is what lets verify
// recompute what hash stored.
std::vector<unsigned char> derive(std::string_view password, const std::vector<unsigned char>& salt,
                                  int iterations) {
    std::vector<unsigned char> digest(DIGEST_BYTES);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(digest.size()), digest.data()) != 1) {
        throw StorageError("password hashing failed");
    }
    return digest;
}

} // namespace

// A count below 1 is raised to 1, because verify rejects a stored count under 1.
PasswordHasher::PasswordHasher(int iterations)
    : iterations_(iterations < 1 ? 1 : iterations) {}

std::string PasswordHasher::hash(std::string_view password) const {
    std::vector<unsigned char> salt(SALT_BYTES);
    randomBytes(salt.data(), salt.size());
    const auto digest = derive(password, salt, iterations_);
    return std::string(SCHEME) + "$" + std::to_string(iterations_) + "$" + toHex(salt.data(), salt.size()) +
           "$" + toHex(digest.data(), digest.size());
}

bool PasswordHasher::verify(std::string_view password, std::string_view stored) const {
    std::array<std::string_view, 4> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The first three parts end at a '$' and the last one takes all that remains. Too few
        // separators fail here; an extra one lands in the digest part, where hex decoding refuses
        // it.
        const std::size_t end = i + 1 < parts.size() ? stored.find('$', start) : stored.size();
        if (end == std::string_view::npos) {
            return false;
        }
        parts[i] = stored.substr(start, end - start);
        start = end + 1;
    }
    int iterations = 0;
    const auto [end, error] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
    std::vector<unsigned char> salt;
    std::vector<unsigned char> expected;
    // The upper limit on iterations bounds how long a stored text can keep the derivation busy.
    // The digest length must be settled here, since the comparison below reads DIGEST_BYTES from
    // both sides.
    if (parts[0] != SCHEME || error != std::errc() || end != parts[1].data() + parts[1].size() ||
        iterations < 1 || iterations > 10000000 || !fromHex(parts[2], salt) || !fromHex(parts[3], expected) ||
        expected.size() != DIGEST_BYTES) {
        return false;
    }
    // Uses the count from the stored text, not iterations_, so passwords hashed under another
    // setting still verify.
    const auto digest = derive(password, salt, iterations);
    return CRYPTO_memcmp(digest.data(), expected.data(), DIGEST_BYTES) == 0;
}

std::string Secrets::newToken() {
    std::array<unsigned char, 32> bytes{};
    randomBytes(bytes.data(), bytes.size());
    return toHex(bytes.data(), bytes.size());
}

std::string Secrets::newObjectId() {
    std::array<unsigned char, 16> bytes{};
    randomBytes(bytes.data(), bytes.size());
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40); // a version-4 UUID
    // Sets the two top bits to 10, the UUID variant, so the fourth group starts with 8, 9, A or B.
    // A random 0xff becomes 0xbf.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    const std::string hex = toHex(bytes.data(), bytes.size(), true);
    // Cuts the 32 digits at offsets 8, 12, 16 and 20.
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
           "-" + hex.substr(20);
}

std::string Secrets::sha256Hex(std::string_view text) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
    return toHex(digest.data(), digest.size());
}

bool Secrets::equalInConstantTime(std::string_view a, std::string_view b) {
    // Digests first, so the length of the secret does not show either.
    const std::string left = sha256Hex(a);
    const std::string right = sha256Hex(b);
    // Both sides are 64 hex digits whatever the inputs were, so one length serves for the two
    // buffers.
    return CRYPTO_memcmp(left.data(), right.data(), left.size()) == 0;
}

} // namespace keyrush::server
