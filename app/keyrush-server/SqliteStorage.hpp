#pragma once

#include "app/keyrush-server/ConnectionPool.hpp"
#include "app/keyrush-server/Storage.hpp"

#include <filesystem>
#include <mutex>

struct sqlite3;

namespace keyrush::server {

// The storage of one machine: an SQLite file in WAL mode with full sync, so an answered
// write survives a crash or a power cut, and readers never wait for a writer.
class SqliteStorage final : public Storage {
public:
    // Creates the file and its tables when missing. Throws StorageError.
    SqliteStorage(std::filesystem::path file, std::size_t connections);
    ~SqliteStorage() override;

    bool createUser(const UserAccount& account) override;
    std::optional<UserAccount> findUserByLogin(const std::string& login) override;
    std::optional<UserAccount> findUser(const std::string& objectId) override;
    bool saveUserData(const std::string& objectId, const std::string& data) override;
    void addToken(const std::string& tokenDigest, const std::string& objectId,
                  std::int64_t expiresAt) override;
    std::optional<std::string> tokenOwner(const std::string& tokenDigest, std::int64_t now) override;
    void removeExpiredTokens(std::int64_t now) override;
    Gift grant(const Gift& gift) override;
    std::vector<Gift> gifts() override;
    std::vector<Gift> newestGifts() override;
    PublishOutcome publish(const Publication& publication,
                           const std::optional<std::string>& archive) override;
    std::optional<Publication> latestPublication() override;
    std::optional<std::string> latestArchive() override;
    std::optional<std::int64_t> lastMetadataVersion() override;

    struct Connection;

private:
    std::filesystem::path file_;
    ConnectionPool<Connection> pool_;
    // SQLite takes one writer at a time; queueing this process's writers here keeps them in
    // order, where waiting on the file's lock would let some starve for seconds. Other
    // processes (publish, grant) are still waited for through the busy timeout.
    std::mutex writer_;
};

} // namespace keyrush::server
