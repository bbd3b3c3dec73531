/*
 * Keeps a copy of the player's record on a backend service over REST. start() takes the record
 * source and logs in; an answer without a token leads to registration and a second login, while
 * one with a token stores the session and announces the server's copy. updateData() uploads the
 * record, and sync() repeats that once logged in. Requests go through send(), which keeps a single
 * one pending. setup() has to come first, because address() builds both keys into each URL.
 */
#include "framework/natives/Backendless.hpp"

#include "framework/Core.hpp"
#include "framework/natives/Leaderboards.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "platform/io/JsonFile.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/net/ServiceAddresses.hpp"

#include <array>
#include <cctype>

HALCYON_REGISTER_CLASS(halcyon::Backendless, "halcyon.natives::Backendless")

namespace halcyon {

namespace {
// The password substitutions. They must never change: an account made by one installation
// is logged into by every other installation of the same player.
constexpr std::string_view DIGIT_MAP = "Kx4!pR9@fZ";
constexpr std::string_view UPPER_MAP = "m3Q#tW8sLe$Nc1Yb&Hv6Jg*Ud2";
constexpr std::string_view LOWER_MAP = "7Rk%aT0zX^nP5wE+iB9yG=oF4h";

enum Method : int { POST, PUT };

// A JSON object from an answer body; none when the body is not one.
std::optional<nlohmann::json> answerObject(const platform::HttpResult& result) {
    if (result.outcome == platform::HttpResult::Outcome::TransportError) {
        return std::nullopt;
    }
    auto parsed = platform::JsonFile::parse(result.body);
    if (!parsed.ok() || !parsed.value().is_object()) {
        return std::nullopt;
    }
    return std::move(parsed).value();
}

// A missing key and a value that isn't a string both read as empty, so callers need only one test.
std::string textOf(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}
} // namespace

Backendless::Backendless() = default;

Backendless::~Backendless() {
    // The pending handler captures this object by raw pointer, so it must not be left to run after
    // destruction.
    if (auto* http = client(); http != nullptr && pending_.valid()) {
        http->cancel(pending_);
    }
}

void Backendless::setup(const std::string& applicationId, const std::string& restKey) {
    applicationId_ = platform::ServiceAddresses::backendKey(applicationId);
    restKey_ = platform::ServiceAddresses::backendKey(restKey);
    log("Backendless has been set up.");
}

// Letters are forced to upper case at even positions and lower case at odd ones, then replaced
// through the tables. For "aB3" the lookups are UPPER_MAP[0], LOWER_MAP[1] and DIGIT_MAP[3]. Other
// characters are dropped but still count as positions, so they affect the case of those after
// them.
std::string Backendless::idToPass(std::string_view playerId) {
    std::string password;
    password.reserve(playerId.size());
    for (std::size_t i = 0; i < playerId.size(); ++i) {
        // std::toupper and std::tolower need a value in the range of unsigned char; a plain char
        // may be negative.
        const auto c = static_cast<unsigned char>(playerId[i]);
        const int cased = i % 2 == 0 ? std::toupper(c) : std::tolower(c);
        if (cased >= '0' && cased <= '9') {
            password += DIGIT_MAP[static_cast<std::size_t>(cased - '0')];
        } else if (cased >= 'A' && cased <= 'Z') {
            password += UPPER_MAP[static_cast<std::size_t>(cased - 'A')];
        } else if (cased >= 'a' && cased <= 'z') {
            password += LOWER_MAP[static_cast<std::size_t>(cased - 'a')];
        }
    }
    return password;
}

std::string Backendless::address(std::string_view operation) const {
    std::string url = baseUrl_;
    if (!url.empty() && url.back() != '/') {
        url += '/';
    }
    return url + applicationId_ + "/" + restKey_ + "/" + std::string(operation);
}

// A client set on this object wins over the Core's. The result is null when there is neither.
platform::HttpClient* Backendless::client() const {
    if (http_ != nullptr) {
        return http_;
    }
    return Core::exists() ? Core::getInstance().http() : nullptr;
}

std::string Backendless::playerId() const {
    return Leaderboards::getInstance().getBackupPlayerID();
}

void Backendless::log(std::string_view message) const {
    if (Core::exists()) {
        Core::getInstance().log(*this, message);
    }
}

void Backendless::start(RecordSource store) {
    const auto& leaderboards = Leaderboards::getInstance();
    const bool desktop = Core::getInstance().getPlatform() == Core::PLATFORM_DESKTOP;
    // Off the desktop, a player who isn't signed in gets no login, and the record source is not
    // taken over.
    if (!leaderboards.signedIn && !desktop) {
        return;
    }
    store_ = std::move(store);
    login();
}

void Backendless::sync() {
    if (loggedIn) {
        updateData();
    }
}

void Backendless::send(int method, std::string_view operation, std::string body,
                       std::vector<std::pair<std::string, std::string>> headers,
                       std::function<void(const platform::HttpResult&)> onAnswer) {
    auto* http = client();
    if (http == nullptr) {
        log("No connection to send with.");
        return;
    }
    // Only the newest request's answer counts: the older one is dropped with its handler.
    if (pending_.valid()) {
        http->cancel(pending_);
        pending_ = {};
    }
    // Stays -1 until an answer comes, so an old status can't be taken for that of the new request.
    httpStatus = -1;
    headers.emplace_back("application-type", "REST");
    auto url = address(operation);
    auto deliver = [this, onAnswer = std::move(onAnswer)](const platform::HttpResult& result) {
        // Cleared before the handler runs, because the handler may send the next request, as a
        // refused login does. Clearing afterwards would wipe that request's handle.
        pending_ = {};
        httpStatus = static_cast<int>(result.status);
        log("HTTP Status: " + std::to_string(httpStatus));
        onAnswer(result);
    };
    pending_ = method == PUT ? http->putJson(std::move(url), std::move(body), std::move(headers), deliver)
                             : http->postJson(std::move(url), std::move(body), std::move(headers), deliver);
}

void Backendless::login() {
    const std::string id = playerId();
    if (id.empty()) {
        return;
    }
    log("Trying to login...");
    const nlohmann::json body = {{"login", id}, {"password", idToPass(id)}};
    send(POST, "users/login", platform::JsonFile::text(body), {},
         [this](const platform::HttpResult& result) { onLoginAnswer(result); });
}

void Backendless::onLoginAnswer(const platform::HttpResult& result) {
    // A transport error or a body that isn't a JSON object ends the attempt here. A refusal that
    // carries a JSON object goes on and is recognised by its missing token.
    const auto answer = answerObject(result);
    if (!answer) {
        log("Failed to login!");
        return;
    }
    log("Login answer received.");
    const std::string token = textOf(*answer, "user-token");
    if (token.empty()) {
        // Refused: the service does not know this player yet.
        registerUser();
        return;
    }
    userToken = token;
    objectId = textOf(*answer, "objectId");
    // The record travels as JSON text inside a string field, the way updateData() sends it, so it
    // needs a second parse.
    if (const std::string data = textOf(*answer, "data"); !data.empty()) {
        auto parsed = platform::JsonFile::parse(data);
        if (parsed.ok() && parsed.value().is_object()) {
            loadedData = std::move(parsed).value();
        } else {
            log("The copy on the server could not be read.");
        }
    }
    // Set before the announcement, so a listener that calls sync() in response gets through.
    loggedIn = true;
    announceCopy();
    // With no copy loaded, the local record is uploaded at once; success then announces the copy
    // again.
    if (!loadedData) {
        updateData();
    }
}

void Backendless::announceCopy() {
    platform::Event changed(COPY_CHANGED);
    dispatchEvent(changed);
}

void Backendless::registerUser() {
    const std::string id = playerId();
    if (id.empty()) {
        return;
    }
    log("Trying to register...");
    const nlohmann::json body = {{"gameCenterID", id}, {"password", idToPass(id)}};
    send(POST, "users/register", platform::JsonFile::text(body), {},
         [this](const platform::HttpResult& result) {
             // Unlike the login, this also needs a successful status. Registering gives no session
             // by itself, so the login is repeated to get the token and objectId.
             if (!result.ok() || !answerObject(result)) {
                 log("Failed to register user!");
                 return;
             }
             log("User has been registered!");
             login();
         });
}

// Needs the objectId and userToken stored by the login, and does nothing without a record source.
void Backendless::updateData() {
    if (!store_) {
        return;
    }
    // The text is fixed here and captured by the handler, so loadedData ends up matching what was
    // sent even if the player's record changes while the request is under way.
    const std::string record = platform::JsonFile::text(store_());
    const nlohmann::json body = {{"data", record}};
    send(PUT, "users/" + objectId, platform::JsonFile::text(body), {{"user-token", userToken}},
         [this, record](const platform::HttpResult& result) {
             // On failure loadedData keeps its former value and nothing is announced; the next
             // sync() sends the record afresh.
             if (!result.ok() || !answerObject(result)) {
                 log("Data failed to sync.");
                 return;
             }
             // What the server now holds, as the server holds it.
             auto copy = platform::JsonFile::parse(record);
             if (copy.ok()) {
                 loadedData = std::move(copy).value();
             }
             log("Data has been synced.");
             announceCopy();
         });
}

} // namespace halcyon
