#pragma once

#include "framework/utils/Object.hpp"
#include "framework/utils/Singleton.hpp"
#include "platform/display/EventDispatcher.hpp"
#include "platform/net/HttpHandle.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class HttpClient;
struct HttpResult;
} // namespace platform

namespace halcyon {

// The cloud backup: a copy of the saved record in the user object of an account that belongs
// to the player's game-services identity, on the backup service's REST interface. It logs in
// after sign-in (registering when the service does not know the player yet), uploads the
// record when it is asked to and the service held none, and offers the downloaded copy to the
// restore action. Only the newest request's answer is handled. The derived password, the
// login token and the record never reach the log.
class Backendless : public Object, public platform::EventDispatcher, public Singleton<Backendless> {
public:
    using RecordSource = std::function<nlohmann::json()>;

    // Sent when a login answer was taken in or an upload succeeded: what the service holds
    // (loadedData) and whether the player is logged in may have changed.
    static constexpr const char* COPY_CHANGED = "cloudCopyChanged";

    Backendless();
    ~Backendless() override;

    // Where requests go: by default the run's client (Core's context); tests give their own.
    void setHttpClient(platform::HttpClient* client) { http_ = client; }
    // The service's base address; the operation path follows the keys.
    void setBaseUrl(std::string url) { baseUrl_ = std::move(url); }
    // The configured keys; each has its last character replaced by the fixed one.
    void setup(const std::string& applicationId, const std::string& restKey);
    // The sign-in hook: remembers where the local record comes from and logs in, unless no
    // player is signed in on this platform.
    void start(RecordSource store);
    // Uploads the local record when logged in.
    void sync();

    [[nodiscard]] static std::string idToPass(std::string_view playerId);
    // The address of an operation ("users/login").
    [[nodiscard]] std::string address(std::string_view operation) const;

    std::optional<nlohmann::json> loadedData;
    std::string objectId;
    std::string userToken;
    bool loggedIn = false;
    int httpStatus = -1;

private:
    void login();
    void registerUser();
    void updateData();
    void send(int method, std::string_view operation, std::string body,
              std::vector<std::pair<std::string, std::string>> headers,
              std::function<void(const platform::HttpResult&)> onAnswer);
    void onLoginAnswer(const platform::HttpResult& result);
    void announceCopy();
    [[nodiscard]] platform::HttpClient* client() const;
    [[nodiscard]] std::string playerId() const;
    void log(std::string_view message) const;

    platform::HttpClient* http_ = nullptr;
    std::string baseUrl_;
    std::string applicationId_;
    std::string restKey_;
    RecordSource store_;
    platform::HttpHandle pending_;
};

} // namespace halcyon
