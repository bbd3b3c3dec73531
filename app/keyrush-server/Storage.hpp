#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace keyrush::server {

// The database could not do what was asked (connection lost, disk full, broken file).
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct UserAccount {
    std::string objectId;
    std::string login;        // the player id the game signs in with
    std::string passwordHash; // PasswordHasher's text, never the password
    std::optional<std::string> data;
};

struct Gift {
    std::string deviceId;
    std::int64_t id = 0; // given by the storage: the device's last id + 1
    std::int64_t coins = 0;
    std::int64_t notes = 0;
    bool unlockVideoSongs = false;
    bool unlockBonusSongs = false;
    bool unlockStarSongs = false;
    bool unlockAllSongs = false;
    bool unlockSongPlayer = false;
    friend bool operator==(const Gift&, const Gift&) = default;
};

struct Publication {
    std::int64_t versionNumber = 0;
    std::int64_t metadataVersionNumber = 0;
    std::string configText; // served byte for byte
};

enum class PublishOutcome { Published, VersionNotGreater };

// Everything the services keep, behind one small interface so that one machine runs on a
// file and a deployment of many servers on one shared database. Every write is durable
// when the call returns; a failure throws StorageError. Safe to call from many threads.
class Storage {
public:
    virtual ~Storage() = default;

    // False when the login is taken.
    [[nodiscard]] virtual bool createUser(const UserAccount& account) = 0;
    [[nodiscard]] virtual std::optional<UserAccount> findUserByLogin(const std::string& login) = 0;
    [[nodiscard]] virtual std::optional<UserAccount> findUser(const std::string& objectId) = 0;
    // False when there is no such user.
    [[nodiscard]] virtual bool saveUserData(const std::string& objectId, const std::string& data) = 0;

    // Tokens are kept by a digest of their text; times are seconds since the epoch.
    virtual void addToken(const std::string& tokenDigest, const std::string& objectId,
                          std::int64_t expiresAt) = 0;
    [[nodiscard]] virtual std::optional<std::string> tokenOwner(const std::string& tokenDigest,
                                                                std::int64_t now) = 0;
    virtual void removeExpiredTokens(std::int64_t now) = 0;

    // Stores the gift under the device's next id and returns it with that id.
    [[nodiscard]] virtual Gift grant(const Gift& gift) = 0;
    // Every gift, by device then id.
    [[nodiscard]] virtual std::vector<Gift> gifts() = 0;
    // The newest gift of each device.
    [[nodiscard]] virtual std::vector<Gift> newestGifts() = 0;

    // Refused unless the version is greater than every published one. The archive, when
    // given, is served from then on; without one the last archive stays.
    [[nodiscard]] virtual PublishOutcome publish(const Publication& publication,
                                                 const std::optional<std::string>& archive) = 0;
    [[nodiscard]] virtual std::optional<Publication> latestPublication() = 0;
    [[nodiscard]] virtual std::optional<std::string> latestArchive() = 0;
    // The highest metadata version ever published, with or without an archive.
    [[nodiscard]] virtual std::optional<std::int64_t> lastMetadataVersion() = 0;
};

} // namespace keyrush::server
