/*
 * Keeps users, tokens, gifts and publications in one SQLite file. Each operation borrows a
 * connection from pool_, prepares a Query on it, binds the values, steps through the rows and
 * copies the results out before the connection goes back. Methods that write take writer_ first,
 * so writers in this process queue there while readers carry on with other connections. grant()
 * and publish() read before they write and therefore add a WriteTransaction, which also holds off
 * other processes.
 */
#include "app/keyrush-server/SqliteStorage.hpp"

#include <sqlite3.h>

#include <memory>

namespace keyrush::server {
namespace {

// Run at each start, so every statement has IF NOT EXISTS. Tables that exist are left as they are:
// a column added here does not reach an older database. Gift ids count per device, hence the
// two-column key, and a publication without an archive holds NULL.
constexpr const char* SCHEMA = R"(
CREATE TABLE IF NOT EXISTS users(
  object_id TEXT PRIMARY KEY, login TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL, data TEXT);
CREATE TABLE IF NOT EXISTS tokens(
  digest TEXT PRIMARY KEY, object_id TEXT NOT NULL REFERENCES users(object_id), expires_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS tokens_by_expiry ON tokens(expires_at);
CREATE TABLE IF NOT EXISTS gifts(
  device_id TEXT NOT NULL, id INTEGER NOT NULL, coins INTEGER NOT NULL, notes INTEGER NOT NULL,
  unlock_video_songs INTEGER NOT NULL, unlock_bonus_songs INTEGER NOT NULL, unlock_star_songs INTEGER NOT NULL,
  unlock_all_songs INTEGER NOT NULL, unlock_song_player INTEGER NOT NULL, PRIMARY KEY(device_id, id));
CREATE TABLE IF NOT EXISTS publications(
  version INTEGER PRIMARY KEY, metadata_version INTEGER NOT NULL, config TEXT NOT NULL, archive BLOB);
)";

struct StatementFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

} // namespace

// Owns one database handle. Query and WriteTransaction keep a reference to it, so they have to be
// declared after the borrowed connection and are then destroyed before it is returned.
struct SqliteStorage::Connection {
    struct Closer {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    std::unique_ptr<sqlite3, Closer> db;

    [[noreturn]] void fail(const std::string& what) const {
        throw StorageError(what + ": " + sqlite3_errmsg(db.get()));
    }
    void exec(const char* sql) const {
        char* message = nullptr;
        if (sqlite3_exec(db.get(), sql, nullptr, nullptr, &message) != SQLITE_OK) {
            // SQLite allocated the message, so it is copied and freed before the throw.
            const std::string text = message != nullptr ? message : "unknown error";
            sqlite3_free(message);
            throw StorageError(std::string("database: ") + text);
        }
    }

    // One prepared statement with its values bound in order.
    class Query {
    public:
        Query(const Connection& connection, const char* sql)
            : connection_(connection) {
            sqlite3_stmt* raw = nullptr;
            if (sqlite3_prepare_v2(connection.db.get(), sql, -1, &raw, nullptr) != SQLITE_OK) {
                connection.fail("database");
            }
            statement_.reset(raw);
        }
        // Placeholders count from 1, so index_ goes up before use: the first call fills 1, the
        // next 2, and calls must follow the order of the question marks. SQLITE_TRANSIENT makes
        // SQLite take its own copy, so the argument need not live until step().
        Query& bind(const std::string& text) {
            sqlite3_bind_text(statement_.get(), ++index_, text.data(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
            return *this;
        }
        Query& bindBlob(const std::string& bytes) {
            sqlite3_bind_blob(statement_.get(), ++index_, bytes.data(), static_cast<int>(bytes.size()),
                              SQLITE_TRANSIENT);
            return *this;
        }
        Query& bindNull() {
            sqlite3_bind_null(statement_.get(), ++index_);
            return *this;
        }
        Query& bind(std::int64_t value) {
            sqlite3_bind_int64(statement_.get(), ++index_, value);
            return *this;
        }
        // True while there is a row; false when done. Constraint failures are reported as
        // false through `violated`, everything else throws.
        bool step(bool* violated = nullptr) {
            const int code = sqlite3_step(statement_.get());
            if (code == SQLITE_ROW) {
                return true;
            }
            if (code == SQLITE_DONE) {
                return false;
            }
            // Extended codes keep the basic one in the low byte: 2067, a UNIQUE violation, is 8 *
            // 256 + 19, and 19 is SQLITE_CONSTRAINT. Without `violated` a constraint failure
            // throws like other errors.
            if (violated != nullptr && (code & 0xff) == SQLITE_CONSTRAINT) {
                *violated = true;
                return false;
            }
            connection_.fail("database");
        }
        [[nodiscard]] std::int64_t integer(int column) const {
            return sqlite3_column_int64(statement_.get(), column);
        }
        // Ask this before text() on the same column, because reading a value may convert it and
        // make its type undefined.
        [[nodiscard]] bool isNull(int column) const {
            return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
        }
        // Reads TEXT and BLOB alike, with the length from SQLite so that zero bytes survive. NULL
        // and a zero-length value both come back as an empty string; isNull() tells them apart.
        [[nodiscard]] std::string text(int column) const {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_.get(), column));
            const int size = sqlite3_column_bytes(statement_.get(), column);
            return bytes != nullptr ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
        }

    private:
        const Connection& connection_;
        std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement_;
        int index_ = 0;
    };

    // BEGIN IMMEDIATE takes the write lock at once, so a read-then-write cannot be
    // overtaken by another writer; anything but commit() rolls back.
    class WriteTransaction {
    public:
        // If BEGIN fails the constructor throws and the destructor does not run, so nothing is
        // rolled back that was not begun.
        explicit WriteTransaction(const Connection& connection)
            : connection_(connection) {
            connection_.exec("BEGIN IMMEDIATE");
        }
        ~WriteTransaction() {
            if (!done_) {
                // Calls SQLite directly because exec() can throw, and an exception leaving a
                // destructor ends the program.
                sqlite3_exec(connection_.db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            }
        }
        WriteTransaction(const WriteTransaction&) = delete;
        WriteTransaction& operator=(const WriteTransaction&) = delete;
        void commit() {
            connection_.exec("COMMIT");
            // Set after COMMIT has succeeded; if it throws, the destructor still rolls back.
            done_ = true;
        }

    private:
        const Connection& connection_;
        bool done_ = false;
    };
};

namespace {

std::unique_ptr<SqliteStorage::Connection> openConnection(const std::filesystem::path& file) {
    auto connection = std::make_unique<SqliteStorage::Connection>();
    sqlite3* raw = nullptr;
    const int code = sqlite3_open_v2(
        file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite usually returns a handle even when opening fails. Owning it before the check gets it
    // closed, and its error text can still be read.
    connection->db.reset(raw);
    if (code != SQLITE_OK) {
        throw StorageError("cannot open " + file.string() + ": " +
                           (raw != nullptr ? sqlite3_errmsg(raw) : "out of memory"));
    }
    // Another process (publish, grant) may hold the write lock for a moment.
    sqlite3_busy_timeout(raw, 10000);
    // WAL lets readers continue while a writer is active. The busy timeout is set first so that
    // this switch can wait for a lock too.
    connection->exec("PRAGMA journal_mode=WAL");
    // In WAL mode FULL syncs at each commit, so a committed change survives a power cut.
    connection->exec("PRAGMA synchronous=FULL");
    // Off by default in SQLite and set per connection, so each new one needs it for the
    // tokens-to-users reference to be enforced.
    connection->exec("PRAGMA foreign_keys=ON");
    return connection;
}

// Expects the columns object_id, login, password_hash, data in that order. NULL data stays
// nullopt, distinct from an empty string.
UserAccount readUser(const SqliteStorage::Connection::Query& query) {
    UserAccount account{query.text(0), query.text(1), query.text(2), std::nullopt};
    if (!query.isNull(3)) {
        account.data = query.text(3);
    }
    return account;
}

Gift readGift(const SqliteStorage::Connection::Query& query) {
    Gift gift;
    gift.deviceId = query.text(0);
    gift.id = query.integer(1);
    gift.coins = query.integer(2);
    gift.notes = query.integer(3);
    gift.unlockVideoSongs = query.integer(4) != 0;
    gift.unlockBonusSongs = query.integer(5) != 0;
    gift.unlockStarSongs = query.integer(6) != 0;
    gift.unlockAllSongs = query.integer(7) != 0;
    gift.unlockSongPlayer = query.integer(8) != 0;
    return gift;
}

// readGift() reads by position, so a change of order here has to be made there too.
constexpr const char* GIFT_COLUMNS = "device_id, id, coins, notes, unlock_video_songs, unlock_bonus_songs, "
                                     "unlock_star_songs, unlock_all_songs, unlock_song_player";

} // namespace

// The pool's factory reads file_, which therefore has to be set before the first connection is
// opened. The schema is in place before other methods can run.
SqliteStorage::SqliteStorage(std::filesystem::path file, std::size_t connections)
    : file_(std::move(file))
    , pool_(connections, [this] { return openConnection(file_); }) {
    auto connection = pool_.borrow();
    connection->exec(SCHEMA);
}

SqliteStorage::~SqliteStorage() = default;

// Returns false when the login or the objectId is already taken, without saying which; the table's
// constraints decide, so no lookup is needed beforehand. The lock comes before the borrow, here
// and in the other writers, so a waiting writer does not keep a connection from readers.
bool SqliteStorage::createUser(const UserAccount& account) {
    const std::lock_guard writing(writer_);
    auto connection = pool_.borrow();
    Connection::Query query(*connection,
                            "INSERT INTO users(object_id, login, password_hash, data) VALUES(?, ?, ?, ?)");
    query.bind(account.objectId).bind(account.login).bind(account.passwordHash);
    if (account.data) {
        query.bind(*account.data);
    } else {
        query.bindNull();
    }
    bool violated = false;
    query.step(&violated);
    return !violated;
}

std::optional<UserAccount> SqliteStorage::findUserByLogin(const std::string& login) {
    auto connection = pool_.borrow();
    Connection::Query query(*connection,
                            "SELECT object_id, login, password_hash, data FROM users WHERE login = ?");
    query.bind(login);
    if (!query.step()) {
        return std::nullopt;
    }
    return readUser(query);
}

std::optional<UserAccount> SqliteStorage::findUser(const std::string& objectId) {
    auto connection = pool_.borrow();
    Connection::Query query(*connection,
                            "SELECT object_id, login, password_hash, data FROM users WHERE object_id = ?");
    query.bind(objectId);
    if (!query.step()) {
        return std::nullopt;
    }
    return readUser(query);
}

bool SqliteStorage::saveUserData(const std::string& objectId, const std::string& data) {
    const std::lock_guard writing(writer_);
    auto connection = pool_.borrow();
    Connection::Query query(*connection, "UPDATE users SET data = ? WHERE object_id = ?");
    query.bind(data).bind(objectId);
    query.step();
    // Counts the rows the UPDATE matched, even if the data was the same, so 0 means no such user.
    // The count belongs to this connection and has to be read before its next write.
    return sqlite3_changes(connection->db.get()) == 1;
}

// An unknown objectId or a digest already stored breaks a constraint and throws, since step() gets
// no `violated`.
void SqliteStorage::addToken(const std::string& tokenDigest, const std::string& objectId,
                             std::int64_t expiresAt) {
    const std::lock_guard writing(writer_);
    auto connection = pool_.borrow();
    Connection::Query query(*connection, "INSERT INTO tokens(digest, object_id, expires_at) VALUES(?, ?, ?)");
    query.bind(tokenDigest).bind(objectId).bind(expiresAt);
    query.step();
}

// A token is good until just before its expiry: one with expires_at 100 is found at 99 but not at
// 100, the moment from which removeExpiredTokens() deletes it.
std::optional<std::string> SqliteStorage::tokenOwner(const std::string& tokenDigest, std::int64_t now) {
    auto connection = pool_.borrow();
    Connection::Query query(*connection, "SELECT object_id FROM tokens WHERE digest = ? AND expires_at > ?");
    query.bind(tokenDigest).bind(now);
    if (!query.step()) {
        return std::nullopt;
    }
    return query.text(0);
}

void SqliteStorage::removeExpiredTokens(std::int64_t now) {
    const std::lock_guard writing(writer_);
    auto connection = pool_.borrow();
    Connection::Query query(*connection, "DELETE FROM tokens WHERE expires_at <= ?");
    query.bind(now);
    query.step();
}

// Ignores the id in gift and returns a copy with the one assigned. writer_ does not reach other
// processes, so the transaction keeps two of them from picking the same id.
Gift SqliteStorage::grant(const Gift& gift) {
    const std::lock_guard writing(writer_);
    auto connection = pool_.borrow();
    Connection::WriteTransaction transaction(*connection);
    Gift stored = gift;
    {
        // MAX without rows still yields one row, holding NULL, which COALESCE turns into 0. A
        // device's first gift thus gets id 1, and one after id 4 gets 5. The block finalizes this
        // SELECT before the insert.
        Connection::Query last(*connection, "SELECT COALESCE(MAX(id), 0) FROM gifts WHERE device_id = ?");
        last.bind(gift.deviceId);
        last.step();
        stored.id = last.integer(0) + 1;
    }
    // No columns are named, so the values must follow the table's column order.
    Connection::Query insert(*connection, "INSERT INTO gifts VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(stored.deviceId)
        .bind(stored.id)
        .bind(stored.coins)
        .bind(stored.notes)
        .bind(std::int64_t{stored.unlockVideoSongs})
        .bind(std::int64_t{stored.unlockBonusSongs})
        .bind(std::int64_t{stored.unlockStarSongs})
        .bind(std::int64_t{stored.unlockAllSongs})
        .bind(std::int64_t{stored.unlockSongPlayer});
    insert.step();
    transaction.commit();
    return stored;
}

std::vector<Gift> SqliteStorage::gifts() {
    auto connection = pool_.borrow();
    Connection::Query query(
        *connection, (std::string("SELECT ") + GIFT_COLUMNS + " FROM gifts ORDER BY device_id, id").c_str());
    std::vector<Gift> list;
    while (query.step()) {
        list.push_back(readGift(query));
    }
    return list;
}

// The subquery finds the highest id of the same device: with gifts 1 to 3 for A and 1 for B, the
// result is A's 3 and B's 1.
std::vector<Gift> SqliteStorage::newestGifts() {
    auto connection = pool_.borrow();
    Connection::Query query(*connection, (std::string("SELECT ") + GIFT_COLUMNS +
                                          " FROM gifts g WHERE id = (SELECT MAX(id) FROM gifts "
                                          "WHERE device_id = g.device_id) ORDER BY device_id")
                                             .c_str());
    std::vector<Gift> list;
    while (query.step()) {
        list.push_back(readGift(query));
    }
    return list;
}

// Versions have to rise: after 7, another 7 is turned down and 8 is stored. An empty table gives a
// NULL maximum and accepts any number. The early return leaves the transaction uncommitted, so it
// rolls back.
PublishOutcome SqliteStorage::publish(const Publication& publication,
                                      const std::optional<std::string>& archive) {
    const std::lock_guard writing(writer_);
    auto connection = pool_.borrow();
    Connection::WriteTransaction transaction(*connection);
    {
        Connection::Query last(*connection, "SELECT MAX(version) FROM publications");
        last.step();
        if (!last.isNull(0) && last.integer(0) >= publication.versionNumber) {
            return PublishOutcome::VersionNotGreater;
        }
    }
    Connection::Query insert(
        *connection,
        "INSERT INTO publications(version, metadata_version, config, archive) VALUES(?, ?, ?, ?)");
    insert.bind(publication.versionNumber)
        .bind(publication.metadataVersionNumber)
        .bind(publication.configText);
    if (archive) {
        insert.bindBlob(*archive);
    } else {
        insert.bindNull();
    }
    insert.step();
    transaction.commit();
    return PublishOutcome::Published;
}

std::optional<Publication> SqliteStorage::latestPublication() {
    auto connection = pool_.borrow();
    Connection::Query query(*connection, "SELECT version, metadata_version, config FROM publications "
                                         "ORDER BY version DESC LIMIT 1");
    if (!query.step()) {
        return std::nullopt;
    }
    return Publication{query.integer(0), query.integer(1), query.text(2)};
}

// Passes over publications without an archive: if version 5 has one and 6 does not, this returns
// that of 5 while latestPublication() returns 6.
std::optional<std::string> SqliteStorage::latestArchive() {
    auto connection = pool_.borrow();
    Connection::Query query(*connection, "SELECT archive FROM publications WHERE archive IS NOT NULL "
                                         "ORDER BY version DESC LIMIT 1");
    if (!query.step()) {
        return std::nullopt;
    }
    return query.text(0);
}

// Gives the highest metadata version, which need not be that of the newest publication. The query
// yields one row even for an empty table, so NULL marks that case, not the result of step().
std::optional<std::int64_t> SqliteStorage::lastMetadataVersion() {
    auto connection = pool_.borrow();
    Connection::Query query(*connection, "SELECT MAX(metadata_version) FROM publications");
    query.step();
    if (query.isNull(0)) {
        return std::nullopt;
    }
    return query.integer(0);
}

} // namespace keyrush::server
