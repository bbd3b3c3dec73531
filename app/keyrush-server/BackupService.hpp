#pragma once

#include "app/keyrush-server/Secrets.hpp"
#include "app/keyrush-server/Storage.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace keyrush::server {

// The cloud backup's REST exchange: register, log in, upload the saved record. Answers
// are JSON; a refusal carries {"code", "message"} and never a token.
class BackupService {
public:
    struct Settings {
        std::string applicationId;
        std::string restKey;
        std::int64_t tokenLifetimeSeconds = 30LL * 24 * 3600;
        int passwordIterations = PasswordHasher::DEFAULT_ITERATIONS;
    };
    struct Answer {
        int status = 200;
        nlohmann::json body;
    };
    using Now = std::function<std::int64_t()>; // seconds since the epoch

    BackupService(Storage& storage, Settings settings, Now now);

    // False, whatever else is asked, unless both keys are the configured ones (and set).
    [[nodiscard]] bool keysMatch(const std::string& applicationId, const std::string& restKey) const;

    [[nodiscard]] Answer registerUser(const nlohmann::json& body);
    [[nodiscard]] Answer login(const nlohmann::json& body);
    [[nodiscard]] Answer upload(const std::string& objectId, const std::string& userToken,
                                const nlohmann::json& body);

    static constexpr std::size_t MAX_LOGIN_LENGTH = 256;
    static constexpr std::size_t MAX_PASSWORD_LENGTH = 256;

    [[nodiscard]] static Answer refusal(int status, int code, std::string message);

private:
    Storage& storage_;
    Settings settings_;
    Now now_;
    PasswordHasher hasher_;
    std::string decoyHash_; // checked for unknown logins, so they take as long as wrong passwords
};

} // namespace keyrush::server
