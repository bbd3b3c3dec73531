/*
 * Answers a backup client's register, login and upload requests with an HTTP status and a JSON
 * body. Login turns a correct password into a random token, of which storage receives only the
 * SHA-256 digest. Upload hashes the token it is handed, looks up the owner by that digest and lets
 * the owner write to its own record alone. Bad input and failed checks come back as refusals,
 * while exceptions from storage pass through to the caller. The key check is separate: the other
 * methods do not call it.
 */
#include "app/keyrush-server/BackupService.hpp"

namespace keyrush::server {
namespace {

// The error codes the backup service's clients know.
constexpr int CODE_INVALID_LOGIN = 3003;
constexpr int CODE_USER_EXISTS = 3033;
constexpr int CODE_MISSING_FIELD = 3011;
// Shared by empty, overlong, unknown and expired tokens, so the client cannot tell these cases
// apart.
constexpr int CODE_BAD_TOKEN = 3064;
constexpr int CODE_NOT_YOURS = 3029;
// Sent with 400 for an id of the wrong shape and with 404 when no row has the id.
constexpr int CODE_NO_USER = 3018;
constexpr int CODE_BAD_BODY = 8002;

// Returns a pointer into body, valid only while body lives unchanged. Null covers a body that is
// not an object and a field that is missing, not text, empty or too long. The length counts bytes,
// so a letter that takes two bytes in UTF-8 counts twice.
const std::string* textField(const nlohmann::json& body, const char* name, std::size_t maxLength) {
    if (!body.is_object()) {
        return nullptr;
    }
    const auto it = body.find(name);
    if (it == body.end() || !it->is_string()) {
        return nullptr;
    }
    const auto& text = it->get_ref<const std::string&>();
    return text.empty() || text.size() > maxLength ? nullptr : &text;
}

// Accepts hex groups of 8, 4, 4, 4 and 12 digits joined by dashes: 32 digits and 4 dashes make 36.
// Lowercase a to f is rejected.
bool isObjectId(const std::string& id) {
    if (id.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

} // namespace

// Members initialise in the order the class declares them, so settings_ must stay ahead of
// hasher_, and hasher_ ahead of decoyHash_. The decoy is made by the same hasher, and so with the
// same iteration count, as new accounts' hashes.
BackupService::BackupService(Storage& storage, Settings settings, Now now)
    : storage_(storage)
    , settings_(std::move(settings))
    , now_(std::move(now))
    , hasher_(settings_.passwordIterations)
    , decoyHash_(hasher_.hash(Secrets::newToken())) {}

BackupService::Answer BackupService::refusal(int status, int code, std::string message) {
    return {status, nlohmann::json{{"code", code}, {"message", std::move(message)}}};
}

bool BackupService::keysMatch(const std::string& applicationId, const std::string& restKey) const {
    if (settings_.applicationId.empty() || settings_.restKey.empty()) {
        return false;
    }
    // Both compared every time, so the answer's timing does not tell which one was wrong.
    const bool idMatches = Secrets::equalInConstantTime(applicationId, settings_.applicationId);
    const bool keyMatches = Secrets::equalInConstantTime(restKey, settings_.restKey);
    return idMatches && keyMatches;
}

BackupService::Answer BackupService::registerUser(const nlohmann::json& body) {
    const std::string* login = textField(body, "gameCenterID", MAX_LOGIN_LENGTH);
    const std::string* password = textField(body, "password", MAX_PASSWORD_LENGTH);
    if (login == nullptr || password == nullptr) {
        return refusal(400, CODE_MISSING_FIELD,
                       "gameCenterID and password are required texts of 1 to 256 characters");
    }
    UserAccount account{Secrets::newObjectId(), *login, hasher_.hash(*password), std::nullopt};
    // Storage decides whether the login is taken. A lookup beforehand would let two simultaneous
    // registrations both find it free.
    if (!storage_.createUser(account)) {
        return refusal(409, CODE_USER_EXISTS, "User already exists.");
    }
    return {200, nlohmann::json{
                     {"objectId", account.objectId}, {"gameCenterID", account.login}, {"___class", "Users"}}};
}

BackupService::Answer BackupService::login(const nlohmann::json& body) {
    const std::string* login = textField(body, "login", MAX_LOGIN_LENGTH);
    const std::string* password = textField(body, "password", MAX_PASSWORD_LENGTH);
    if (login == nullptr || password == nullptr) {
        return refusal(400, CODE_MISSING_FIELD,
                       "login and password are required texts of 1 to 256 characters");
    }
    const auto account = storage_.findUserByLogin(*login);
    // Runs before the account is tested, because a short circuit on a missing account would skip
    // the hashing.
    const bool passwordRight = hasher_.verify(*password, account ? account->passwordHash : decoyHash_);
    if (!account || !passwordRight) {
        return refusal(401, CODE_INVALID_LOGIN, "Invalid login or password.");
    }
    // One reading of the clock serves both the cleanup and the new expiry. With the default
    // lifetime of 2592000 seconds, a login at 1000000 gives a token that expires at 3592000.
    const std::int64_t now = now_();
    storage_.removeExpiredTokens(now);
    const std::string token = Secrets::newToken();
    storage_.addToken(Secrets::sha256Hex(token), account->objectId, now + settings_.tokenLifetimeSeconds);
    nlohmann::json answer{{"objectId", account->objectId},
                          {"gameCenterID", account->login},
                          {"user-token", token},
                          {"___class", "Users"}};
    // The key is left out for a user who has never uploaded, instead of being sent as null.
    if (account->data) {
        answer["data"] = *account->data;
    }
    return {200, std::move(answer)};
}

BackupService::Answer BackupService::upload(const std::string& objectId, const std::string& userToken,
                                            const nlohmann::json& body) {
    if (userToken.empty() || userToken.size() > 128) {
        return refusal(401, CODE_BAD_TOKEN, "Not existing user token.");
    }
    // The token is checked before the object id and the body, so a caller without a valid one gets
    // 401 whatever else is wrong with the request.
    const auto owner = storage_.tokenOwner(Secrets::sha256Hex(userToken), now_());
    if (!owner) {
        return refusal(401, CODE_BAD_TOKEN, "Not existing user token.");
    }
    if (!isObjectId(objectId)) {
        return refusal(400, CODE_NO_USER, "Malformed user id.");
    }
    if (*owner != objectId) {
        return refusal(403, CODE_NOT_YOURS, "A user can only update its own object.");
    }
    // The contains test must come before body["data"], since indexing a const JSON object with a
    // missing key is undefined. An empty text is accepted.
    if (!body.is_object() || !body.contains("data") || !body["data"].is_string()) {
        return refusal(400, CODE_BAD_BODY, "The body must be an object with the text \"data\".");
    }
    if (!storage_.saveUserData(objectId, body["data"].get<std::string>())) {
        return refusal(404, CODE_NO_USER, "No such user.");
    }
    return {200, nlohmann::json{{"objectId", objectId}, {"___class", "Users"}}};
}

} // namespace keyrush::server
