#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace keyrush::server {

// Passwords are kept as salted PBKDF2-HMAC-SHA256 digests in the text form
// "pbkdf2-sha256$<iterations>$<salt hex>$<digest hex>", so the iteration count can grow
// later without breaking accounts made earlier.
class PasswordHasher {
public:
    static constexpr int DEFAULT_ITERATIONS = 120000;

    explicit PasswordHasher(int iterations = DEFAULT_ITERATIONS);

    [[nodiscard]] std::string hash(std::string_view password) const;
    // False for a wrong password and for text that is no digest of ours.
    [[nodiscard]] bool verify(std::string_view password, std::string_view stored) const;

private:
    int iterations_;
};

// Random tokens and ids from the system's cryptographic generator, and digests.
class Secrets {
public:
    // 32 random bytes as 64 hex digits.
    [[nodiscard]] static std::string newToken();
    // An id in the form of the backup service's object ids: upper-case 8-4-4-4-12 hex.
    [[nodiscard]] static std::string newObjectId();
    [[nodiscard]] static std::string sha256Hex(std::string_view text);
    // Compares in a time that does not depend on where the texts differ.
    [[nodiscard]] static bool equalInConstantTime(std::string_view a, std::string_view b);
};

} // namespace keyrush::server
