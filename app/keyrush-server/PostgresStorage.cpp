/*
 * Keeps users, login tokens, gifts and publications in PostgreSQL through libpq. Each public
 * method hands a lambda to withConnection, which lends it a pooled connection. The lambda binds
 * values with Params, runs SQL through Connection::run and turns the Result into plain structs
 * before the connection goes back. Work that reads a value and then writes according to it runs in
 * a Transaction under an advisory lock, so several servers on one database take turns. Database
 * failures surface as StorageError.
 */
#include "app/keyrush-server/PostgresStorage.hpp"

#include <libpq-fe.h>

#include <memory>
#include <vector>

namespace keyrush::server {
namespace {

// Taken under one advisory lock, so servers starting together do not race to create tables.
constexpr const char* SCHEMA = R"(
CREATE TABLE IF NOT EXISTS users(
  object_id TEXT PRIMARY KEY, login TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL, data TEXT);
CREATE TABLE IF NOT EXISTS tokens(
  digest TEXT PRIMARY KEY, object_id TEXT NOT NULL REFERENCES users(object_id), expires_at BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS tokens_by_expiry ON tokens(expires_at);
CREATE TABLE IF NOT EXISTS gifts(
  device_id TEXT NOT NULL, id BIGINT NOT NULL, coins BIGINT NOT NULL, notes BIGINT NOT NULL,
  unlock_video_songs BOOLEAN NOT NULL, unlock_bonus_songs BOOLEAN NOT NULL, unlock_star_songs BOOLEAN NOT NULL,
  unlock_all_songs BOOLEAN NOT NULL, unlock_song_player BOOLEAN NOT NULL, PRIMARY KEY(device_id, id));
CREATE TABLE IF NOT EXISTS publications(
  version BIGINT PRIMARY KEY, metadata_version BIGINT NOT NULL, config TEXT NOT NULL, archive BYTEA);
)";

// Advisory locks taken by a single key share one number space in a database. Both constants here
// lie beyond 32 bits, while the gift locks use the 32-bit hashtext, so the three kinds never
// collide.
constexpr std::int64_t SCHEMA_LOCK = 0x4b52534348454d41;  // any constant shared by every server
constexpr std::int64_t PUBLISH_LOCK = 0x4b525055424c4953; //

// The SQLSTATE that PostgreSQL reports when a row breaks a primary key or UNIQUE constraint.
constexpr const char* UNIQUE_VIOLATION = "23505";

struct ResultClear {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultClear>;

// A query's parameters as text, or as raw bytes for a blob.
class Params {
public:
    // Appends to all three lists at once. They must stay equally long, because index i in each
    // describes parameter $i+1. The other setters go through here and then adjust the last
    // element.
    Params& text(std::string value) {
        values_.push_back(std::move(value));
        binary_.push_back(0);
        nulls_.push_back(false);
        return *this;
    }
    Params& integer(std::int64_t value) { return text(std::to_string(value)); }
    Params& boolean(bool value) { return text(value ? "true" : "false"); }
    Params& bytes(std::string value) {
        text(std::move(value));
        binary_.back() = 1;
        return *this;
    }
    Params& null() {
        text({});
        nulls_.back() = true;
        return *this;
    }

    int count() const { return static_cast<int>(values_.size()); }
    // The pointers refer to strings held by this object, so it must outlive the query and take no
    // further parameters meanwhile. A temporary Params passed straight to run lives long enough. A
    // null pointer is how libpq is told of an SQL NULL, which keeps it distinct from an empty
    // text.
    void fill(std::vector<const char*>& values, std::vector<int>& lengths) const {
        for (std::size_t i = 0; i < values_.size(); ++i) {
            values.push_back(nulls_[i] ? nullptr : values_[i].data());
            lengths.push_back(static_cast<int>(values_[i].size()));
        }
    }
    const int* formats() const { return binary_.data(); }

private:
    std::vector<std::string> values_;
    // Kept as int because libpq reads this array directly as its format codes: 0 for text, 1 for
    // binary.
    std::vector<int> binary_;
    std::vector<bool> nulls_;
};

} // namespace

// Owns one libpq connection and closes it on destruction. Defined here so that the header needs no
// libpq types.
struct PostgresStorage::Connection {
    struct Finisher {
        void operator()(PGconn* conn) const { PQfinish(conn); }
    };
    std::unique_ptr<PGconn, Finisher> conn;

    // Reports the status libpq last recorded and sends nothing, so a lost connection shows up only
    // after a statement has failed on it.
    [[nodiscard]] bool broken() const { return PQstatus(conn.get()) != CONNECTION_OK; }

    // Runs one statement; answers in text, or in binary when asked (a blob column).
    // A unique violation is reported through `violated` when given; every other failure throws.
    Result run(const char* sql, const Params& params = {}, bool binaryResult = false,
               bool* violated = nullptr) const {
        std::vector<const char*> values;
        std::vector<int> lengths;
        params.fill(values, lengths);
        // No parameter types are passed, so the server infers them from the SQL. That is why some
        // statements carry casts such as $1::bigint. This call accepts a single statement at a
        // time.
        Result result(PQexecParams(conn.get(), sql, params.count(), nullptr, values.data(), lengths.data(),
                                   params.formats(), binaryResult ? 1 : 0));
        // libpq may return no result at all, for instance when memory runs out, and that is
        // treated as a fatal error.
        const auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            return result;
        }
        const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
        // Inside an open transaction PostgreSQL would refuse further statements after this error,
        // so a caller that passes violated should run its insert alone, as createUser does.
        if (violated != nullptr && state != nullptr && std::string(state) == UNIQUE_VIOLATION) {
            *violated = true;
            return result;
        }
        throw StorageError(std::string("database: ") + PQerrorMessage(conn.get()));
    }
    // Statements without parameters, several at once.
    void exec(const char* sql) const {
        const Result result(PQexec(conn.get(), sql));
        // Accepts only statements that return no rows; a SELECT would end in a throw. When several
        // are sent together, PostgreSQL stops at the first that fails and its error is what gets
        // checked.
        if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
            throw StorageError(std::string("database: ") + PQerrorMessage(conn.get()));
        }
    }
};

namespace {

// Takes the length from libpq instead of looking for a terminator, so an archive with zero bytes
// inside arrives whole. An SQL NULL reads as an empty string, so callers test PQgetisnull where
// that matters.
std::string value(const Result& result, int row, int column) {
    return std::string(PQgetvalue(result.get(), row, column),
                       static_cast<std::size_t>(PQgetlength(result.get(), row, column)));
}
// Throws std::invalid_argument on empty text, which is what a NULL would give. MAX over an empty
// table is NULL, so those results are tested first.
std::int64_t integer(const Result& result, int row, int column) {
    return std::stoll(value(result, row, column));
}
// In text results PostgreSQL writes booleans as t and f.
bool boolean(const Result& result, int row, int column) {
    return value(result, row, column) == "t";
}

// Everything in one transaction; anything but commit() rolls back.
class Transaction {
public:
    explicit Transaction(const PostgresStorage::Connection& connection)
        : connection_(connection) {
        connection_.exec("BEGIN");
    }
    // Runs while the lambda unwinds, before withConnection returns the connection, so the next
    // borrower does not inherit an open transaction. ROLLBACK goes straight to PQexec because exec
    // could throw, and a throw from a destructor ends the program.
    ~Transaction() {
        if (!done_) {
            Result(PQexec(connection_.conn.get(), "ROLLBACK"));
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // done_ is set only after COMMIT succeeds, so a COMMIT that throws is still followed by a
    // rollback.
    void commit() {
        connection_.exec("COMMIT");
        done_ = true;
    }

private:
    const PostgresStorage::Connection& connection_;
    bool done_ = false;
};

// Used by the pool as its factory. PQconnectdb returns an object even when connecting fails, with
// the reason inside, and null only when it cannot allocate one; hence the two tests.
std::unique_ptr<PostgresStorage::Connection> openConnection(const std::string& conninfo) {
    auto connection = std::make_unique<PostgresStorage::Connection>();
    connection->conn.reset(PQconnectdb(conninfo.c_str()));
    if (!connection->conn || connection->broken()) {
        // The message names host and port, never the password of the address.
        throw StorageError(std::string("cannot connect to PostgreSQL: ") +
                           (connection->conn ? PQerrorMessage(connection->conn.get()) : "out of memory"));
    }
    // CREATE TABLE IF NOT EXISTS raises a notice for each table already present, which libpq
    // prints to stderr by default. This silences them.
    connection->exec("SET client_min_messages = warning");
    return connection;
}

// Reads row 0 without looking, so the caller must first rule out an empty result. Columns must
// come as object_id, login, password_hash, data.
UserAccount readUser(const Result& result) {
    UserAccount account{value(result, 0, 0), value(result, 0, 1), value(result, 0, 2), std::nullopt};
    // A NULL means nothing was ever saved and becomes nullopt, while a saved empty text stays an
    // empty string.
    if (PQgetisnull(result.get(), 0, 3) == 0) {
        account.data = value(result, 0, 3);
    }
    return account;
}

// Reads columns by position, so the query must select GIFT_COLUMNS in that order. No rows give an
// empty list.
std::vector<Gift> readGifts(const Result& result) {
    std::vector<Gift> list;
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        Gift gift;
        gift.deviceId = value(result, row, 0);
        gift.id = integer(result, row, 1);
        gift.coins = integer(result, row, 2);
        gift.notes = integer(result, row, 3);
        gift.unlockVideoSongs = boolean(result, row, 4);
        gift.unlockBonusSongs = boolean(result, row, 5);
        gift.unlockStarSongs = boolean(result, row, 6);
        gift.unlockAllSongs = boolean(result, row, 7);
        gift.unlockSongPlayer = boolean(result, row, 8);
        list.push_back(std::move(gift));
    }
    return list;
}

// A change of order here must be matched by the indexes in readGifts.
constexpr const char* GIFT_COLUMNS = "device_id, id, coins, notes, unlock_video_songs, unlock_bonus_songs, "
                                     "unlock_star_songs, unlock_all_songs, unlock_song_player";

} // namespace

// A connection that broke (the database restarted) is dropped, so the next call reconnects.
template <class F> auto PostgresStorage::withConnection(F&& work) {
    auto lease = pool_.borrow();
    try {
        return work(*lease);
    } catch (const StorageError&) {
        // An ordinary SQL error leaves the connection usable, so it goes back to the pool when the
        // lease ends.
        if (lease->broken()) {
            lease.discard();
        }
        throw;
    }
}

// The pool connects on first borrow, so the schema step below is also what makes a bad address
// fail here. The factory reads conninfo_ through this, which requires conninfo_ to be declared
// before pool_.
PostgresStorage::PostgresStorage(std::string conninfo, std::size_t connections)
    : conninfo_(std::move(conninfo))
    , pool_(connections, [this] { return openConnection(conninfo_); }) {
    withConnection([](Connection& connection) {
        // The advisory lock belongs to the transaction and is released at commit or rollback. A
        // second server starting meanwhile waits, then finds the tables present.
        Transaction transaction(connection);
        (void)connection.run("SELECT pg_advisory_xact_lock($1::bigint)", Params().integer(SCHEMA_LOCK));
        connection.exec(SCHEMA);
        transaction.commit();
        return 0;
    });
}

// Defaulted here because destroying the pool needs the complete Connection, which the header only
// declares.
PostgresStorage::~PostgresStorage() = default;

// Returns false when the login or the object id is already taken, leaving the existing row
// untouched. Other failures throw.
bool PostgresStorage::createUser(const UserAccount& account) {
    return withConnection([&](Connection& connection) {
        Params params;
        params.text(account.objectId).text(account.login).text(account.passwordHash);
        if (account.data) {
            params.text(*account.data);
        } else {
            params.null();
        }
        bool violated = false;
        (void)connection.run(
            "INSERT INTO users(object_id, login, password_hash, data) VALUES($1, $2, $3, $4)", params, false,
            &violated);
        return !violated;
    });
}

std::optional<UserAccount> PostgresStorage::findUserByLogin(const std::string& login) {
    return withConnection([&](Connection& connection) -> std::optional<UserAccount> {
        const Result result = connection.run(
            "SELECT object_id, login, password_hash, data FROM users WHERE login = $1", Params().text(login));
        if (PQntuples(result.get()) == 0) {
            return std::nullopt;
        }
        return readUser(result);
    });
}

std::optional<UserAccount> PostgresStorage::findUser(const std::string& objectId) {
    return withConnection([&](Connection& connection) -> std::optional<UserAccount> {
        const Result result =
            connection.run("SELECT object_id, login, password_hash, data FROM users WHERE object_id = $1",
                           Params().text(objectId));
        if (PQntuples(result.get()) == 0) {
            return std::nullopt;
        }
        return readUser(result);
    });
}

bool PostgresStorage::saveUserData(const std::string& objectId, const std::string& data) {
    return withConnection([&](Connection& connection) {
        const Result result = connection.run("UPDATE users SET data = $1 WHERE object_id = $2",
                                             Params().text(data).text(objectId));
        // PQcmdTuples gives the number of updated rows as text. As object_id is the primary key it
        // is 1 or 0, and 0 means there is no such user.
        return std::string(PQcmdTuples(result.get())) == "1";
    });
}

// The user must exist, since object_id references users. An unknown user or a repeated digest
// throws, because no violated flag is passed.
void PostgresStorage::addToken(const std::string& tokenDigest, const std::string& objectId,
                               std::int64_t expiresAt) {
    withConnection([&](Connection& connection) {
        (void)connection.run("INSERT INTO tokens(digest, object_id, expires_at) VALUES($1, $2, $3)",
                             Params().text(tokenDigest).text(objectId).integer(expiresAt));
        return 0;
    });
}

// A token counts as expired at the very second of expires_at, in line with removeExpiredTokens.
// With expires_at 1000 it is found at 999, but not at 1000.
std::optional<std::string> PostgresStorage::tokenOwner(const std::string& tokenDigest, std::int64_t now) {
    return withConnection([&](Connection& connection) -> std::optional<std::string> {
        const Result result =
            connection.run("SELECT object_id FROM tokens WHERE digest = $1 AND expires_at > $2",
                           Params().text(tokenDigest).integer(now));
        if (PQntuples(result.get()) == 0) {
            return std::nullopt;
        }
        return value(result, 0, 0);
    });
}

void PostgresStorage::removeExpiredTokens(std::int64_t now) {
    withConnection([&](Connection& connection) {
        (void)connection.run("DELETE FROM tokens WHERE expires_at <= $1", Params().integer(now));
        return 0;
    });
}

// Stores the gift under the device's next id and returns a copy carrying that id; any id in the
// argument is ignored.
Gift PostgresStorage::grant(const Gift& gift) {
    return withConnection([&](Connection& connection) {
        Transaction transaction(connection);
        // Grants for one device queue behind each other, so two never take the same id.
        (void)connection.run("SELECT pg_advisory_xact_lock(hashtext($1))", Params().text(gift.deviceId));
        // MAX without GROUP BY yields one row even when the device has no gifts, so COALESCE makes
        // the first id 0 + 1 = 1, and a device holding 1 to 3 gets 4. The lock is a separate,
        // earlier statement so that, at PostgreSQL's default isolation level, this one sees what
        // the previous holder committed.
        const Result result = connection.run("INSERT INTO gifts SELECT $1::text, COALESCE(MAX(id), 0) + 1, "
                                             "$2::bigint, $3::bigint, $4::boolean, "
                                             "$5::boolean, $6::boolean, $7::boolean, $8::boolean FROM gifts "
                                             "WHERE device_id = $1::text RETURNING id",
                                             Params()
                                                 .text(gift.deviceId)
                                                 .integer(gift.coins)
                                                 .integer(gift.notes)
                                                 .boolean(gift.unlockVideoSongs)
                                                 .boolean(gift.unlockBonusSongs)
                                                 .boolean(gift.unlockStarSongs)
                                                 .boolean(gift.unlockAllSongs)
                                                 .boolean(gift.unlockSongPlayer));
        Gift stored = gift;
        stored.id = integer(result, 0, 0);
        transaction.commit();
        return stored;
    });
}

std::vector<Gift> PostgresStorage::gifts() {
    return withConnection([&](Connection& connection) {
        return readGifts(connection.run(
            (std::string("SELECT ") + GIFT_COLUMNS + " FROM gifts ORDER BY device_id, id").c_str()));
    });
}

std::vector<Gift> PostgresStorage::newestGifts() {
    return withConnection([&](Connection& connection) {
        // DISTINCT ON keeps the first row per device, and id DESC puts the highest id first. A
        // device with gifts 1, 2 and 3 gives only 3. Without that ordering, which row survives
        // would be left to chance.
        return readGifts(connection.run((std::string("SELECT DISTINCT ON (device_id) ") + GIFT_COLUMNS +
                                         " FROM gifts ORDER BY device_id, id DESC")
                                            .c_str()));
    });
}

// Adds a publication only if its version exceeds all stored ones. The lock covers both the check
// and the insert, so two servers cannot both pass on the same maximum.
PublishOutcome PostgresStorage::publish(const Publication& publication,
                                        const std::optional<std::string>& archive) {
    return withConnection([&](Connection& connection) {
        Transaction transaction(connection);
        (void)connection.run("SELECT pg_advisory_xact_lock($1::bigint)", Params().integer(PUBLISH_LOCK));
        const Result last = connection.run("SELECT MAX(version) FROM publications");
        // NULL means nothing is published yet, so any version is accepted. With 7 stored, 7 is
        // turned away and 8 goes in. The early return leaves the transaction uncommitted, and its
        // rollback frees the lock.
        if (PQgetisnull(last.get(), 0, 0) == 0 && integer(last, 0, 0) >= publication.versionNumber) {
            return PublishOutcome::VersionNotGreater;
        }
        Params params;
        params.integer(publication.versionNumber)
            .integer(publication.metadataVersionNumber)
            .text(publication.configText);
        // A publication without an archive stores NULL, which latestArchive passes over.
        if (archive) {
            params.bytes(*archive);
        } else {
            params.null();
        }
        (void)connection.run("INSERT INTO publications(version, metadata_version, config, archive) "
                             "VALUES($1, $2, $3, $4)",
                             params);
        transaction.commit();
        return PublishOutcome::Published;
    });
}

std::optional<Publication> PostgresStorage::latestPublication() {
    return withConnection([&](Connection& connection) -> std::optional<Publication> {
        const Result result = connection.run(
            "SELECT version, metadata_version, config FROM publications ORDER BY version DESC LIMIT 1");
        if (PQntuples(result.get()) == 0) {
            return std::nullopt;
        }
        return Publication{integer(result, 0, 0), integer(result, 0, 1), value(result, 0, 2)};
    });
}

// May belong to an older version than latestPublication returns: if 5 has an archive and 6 has
// none, this gives the archive of 5.
std::optional<std::string> PostgresStorage::latestArchive() {
    return withConnection([&](Connection& connection) -> std::optional<std::string> {
        // The final true asks for binary results, so the BYTEA arrives as raw bytes and not as
        // escaped text.
        const Result result = connection.run("SELECT archive FROM publications WHERE archive IS NOT NULL "
                                             "ORDER BY version DESC LIMIT 1",
                                             {}, true);
        if (PQntuples(result.get()) == 0) {
            return std::nullopt;
        }
        return value(result, 0, 0);
    });
}

std::optional<std::int64_t> PostgresStorage::lastMetadataVersion() {
    return withConnection([&](Connection& connection) -> std::optional<std::int64_t> {
        // The highest metadata version over all publications, which need not be that of the newest
        // one. The query returns one row even for an empty table, so the test is for NULL and not
        // for a row count.
        const Result result = connection.run("SELECT MAX(metadata_version) FROM publications");
        if (PQgetisnull(result.get(), 0, 0) != 0) {
            return std::nullopt;
        }
        return integer(result, 0, 0);
    });
}

} // namespace keyrush::server
