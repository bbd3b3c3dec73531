#pragma once

#include "app/keyrush-server/ConnectionPool.hpp"
#include "app/keyrush-server/Storage.hpp"

namespace keyrush::server {

// The storage of a deployment with several servers: one PostgreSQL database that every
// server points at. Every value travels as a query parameter, never inside the SQL text.
class PostgresStorage final : public Storage {
public:
    // conninfo: a postgresql:// address. Creates the tables when missing. Throws StorageError.
    PostgresStorage(std::string conninfo, std::size_t connections);
    ~PostgresStorage() override;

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
    template <class F> auto withConnection(F&& work);

    std::string conninfo_;
    ConnectionPool<Connection> pool_;
};

} // namespace keyrush::server
