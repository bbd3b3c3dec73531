/*
 * Keeps a record of JSON values in memory, backed by an SQLite file. open() reads the whole record
 * at once; get(), set(), remove() and clear() then work on the map alone, and changes reach the
 * file only through save(). save() replaces the stored record in one transaction and turns the
 * previous one into a backup generation, which backups() reads back. A file found damaged on
 * opening is renamed and an empty store started in its place, while one that merely cannot be
 * opened is reported as an error.
 */
#include "platform/store/KeyValueStore.hpp"

#include <sqlite3.h>

#include <array>
#include <ctime>

namespace platform {
namespace {

struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

// Run on every open, hence IF NOT EXISTS. The backup table's key pairs generation with key, so the
// same key can appear once in each generation.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS record(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS backup(generation INTEGER NOT NULL, key TEXT NOT NULL,"
    " value TEXT NOT NULL, PRIMARY KEY(generation, key));";

std::string lastError(sqlite3* db) {
    // sqlite3_open_v2 leaves the handle null only when it cannot allocate one.
    return db != nullptr ? sqlite3_errmsg(db) : "out of memory";
}

// Runs one or more statements and stops at the first that fails. SQLite allocates the message, so
// it is freed here after copying; freeing null does nothing.
bool exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        error = message != nullptr ? message : lastError(db);
        sqlite3_free(message);
        return false;
    }
    return true;
}

// SQL that does not compile leaves raw null, so the returned Statement tests false and lastError()
// has the reason.
Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    return Statement(raw);
}

// The text is fetched before its byte count because that call may convert the value. Using the
// count keeps NUL characters inside the text; a NULL column becomes an empty string.
std::string text(sqlite3_stmt* statement, int column) {
    const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return chars != nullptr
               ? std::string(chars, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
               : std::string();
}

// Reads the record, or says why the file cannot be used.
IoResult<std::map<std::string, nlohmann::json>> readRecord(sqlite3* db, const char* sql) {
    using Result = IoResult<std::map<std::string, nlohmann::json>>;
    const Statement statement = prepare(db, sql);
    if (!statement) {
        return Result::failure(lastError(db));
    }
    std::map<std::string, nlohmann::json> record;
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(statement.get())) == SQLITE_ROW) {
        // With exceptions off, broken JSON gives a discarded value, which is tested next.
        auto value = nlohmann::json::parse(text(statement.get(), 1), nullptr, false);
        if (value.is_discarded()) {
            return Result::failure("damaged record: value of " + text(statement.get(), 0));
        }
        record.emplace(text(statement.get(), 0), std::move(value));
    }
    // Any code but ROW ends the loop, and only DONE means that all rows were read. Taking a
    // partial record for the whole would make the next save() drop the missing keys.
    if (code != SQLITE_DONE) {
        return Result::failure(lastError(db));
    }
    return Result::success(std::move(record));
}

// Carries the open connection from tryOpen() to open(). It does not close db itself; open() hands
// the pointer to a Database, which does.
struct Opened {
    sqlite3* db = nullptr;
    std::map<std::string, nlohmann::json> record;
};

// Extended codes hold the primary code in their low 8 bits: 267, a form of SQLITE_CORRUPT, masked
// with 0xff gives 11, SQLITE_CORRUPT itself.
bool isDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Opens, sets the journal up, checks the file, reads the record. `damaged` tells a file that
// is broken apart from one that cannot be opened now (locked, no permission, no space).
IoResult<Opened> tryOpen(const std::filesystem::path& file, int busyTimeoutMs, bool& damaged) {
    // Reset here because open() passes the same variable to both attempts.
    damaged = false;
    sqlite3* db = nullptr;
    const int code = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Shared exit for failures. The error code has to be read before the connection closes, and a
    // verdict of damage already reached is kept. Closing a null handle does nothing.
    const auto fail = [&](std::string why) {
        damaged = damaged || (db != nullptr && isDamage(sqlite3_extended_errcode(db)));
        sqlite3_close_v2(db);
        return IoResult<Opened>::failure(std::move(why));
    };
    if (code != SQLITE_OK) {
        return fail(lastError(db));
    }
    // Set before the first statements, so that they too wait for a lock held by another
    // connection.
    sqlite3_busy_timeout(db, busyTimeoutMs);
    std::string error;
    // SQLite reads the file lazily, so one that is no database usually shows itself here and not
    // at the open. WAL with synchronous FULL syncs the journal at each commit, so a finished
    // save() survives a power loss.
    if (!exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", error) || !exec(db, kSchema, error)) {
        return fail(error);
    }
    {
        // A sound file gives the single row "ok"; otherwise the first row describes a problem and
        // goes into the message. The statement is still alive when fail() closes the connection;
        // sqlite3_close_v2 allows that and completes the close once it is finalized.
        const Statement check = prepare(db, "PRAGMA quick_check");
        if (!check || sqlite3_step(check.get()) != SQLITE_ROW || text(check.get(), 0) != "ok") {
            damaged = true;
            return fail("damaged database: " + (check ? text(check.get(), 0) : lastError(db)));
        }
    }
    auto record = readRecord(db, "SELECT key, value FROM record");
    if (!record) {
        // Broken JSON is no error to SQLite, so it is recognised by the start of readRecord()'s
        // message; the two wordings must stay the same. For other failures fail() still looks at
        // SQLite's code.
        damaged = record.error().starts_with("damaged record");
        return fail(record.error());
    }
    return IoResult<Opened>::success(Opened{db, std::move(record.value())});
}

// Builds a free name next to the file from the UTC time. If that name is taken, as by a second
// damaged file within the same second, it tries the endings -2, -3 and so on.
std::filesystem::path damagedName(const std::filesystem::path& file) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::array<char, 32> stamp{};
    std::strftime(stamp.data(), stamp.size(), "%Y%m%d-%H%M%S", &utc);
    std::filesystem::path base = file;
    base += std::string(".damaged-") + stamp.data();
    std::filesystem::path candidate = base;
    for (int n = 2; std::filesystem::exists(candidate); ++n) {
        candidate = base;
        candidate += "-";
        candidate += std::to_string(n); // not "-" + ...: GCC 12 warns falsely (-Wrestrict) on that
    }
    return candidate;
}

} // namespace

void KeyValueStore::Close::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

KeyValueStore::KeyValueStore(Database db, std::map<std::string, nlohmann::json> record,
                             std::filesystem::path damagedCopy)
    : db_(std::move(db))
    , record_(std::move(record))
    , damagedCopy_(std::move(damagedCopy)) {}

KeyValueStore::KeyValueStore(KeyValueStore&&) noexcept = default;
KeyValueStore& KeyValueStore::operator=(KeyValueStore&&) noexcept = default;
KeyValueStore::~KeyValueStore() = default;

IoResult<KeyValueStore> KeyValueStore::open(const std::filesystem::path& file, int busyTimeoutMs) {
    std::error_code ec;
    if (file.has_parent_path()) {
        // A failure here is not reported on its own: without the folder, the open below fails and
        // gives the error.
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    bool damaged = false;
    auto opened = tryOpen(file, busyTimeoutMs, damaged);
    if (opened) {
        return IoResult<KeyValueStore>::success(
            KeyValueStore(Database(opened.value().db), std::move(opened.value().record), {}));
    }
    // Only a file judged damaged is moved. One that is locked or not permitted stays where it is
    // and the caller gets the error.
    if (!damaged || !std::filesystem::exists(file)) {
        return IoResult<KeyValueStore>::failure("cannot open " + file.string() + ": " + opened.error());
    }
    // Keep the damaged file (and its journal) for whoever wants to look at it, then start anew.
    const std::filesystem::path aside = damagedName(file);
    std::filesystem::rename(file, aside, ec);
    if (ec) {
        return IoResult<KeyValueStore>::failure("cannot move damaged " + file.string() +
                                                " aside: " + ec.message());
    }
    // SQLite looks for these files by the database's name, so leftovers would be taken as
    // belonging to the new file. Giving them the new name plus the same suffix keeps them paired
    // with the file set aside.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path journal = file;
        journal += suffix;
        if (std::filesystem::exists(journal, ec)) {
            std::filesystem::path journalAside = aside;
            journalAside += suffix;
            std::filesystem::rename(journal, journalAside, ec);
        }
    }
    auto fresh = tryOpen(file, busyTimeoutMs, damaged);
    if (!fresh) {
        return IoResult<KeyValueStore>::failure("cannot start " + file.string() + ": " + fresh.error());
    }
    // The store starts with an empty record; the path of the file set aside goes along as
    // damagedCopy.
    return IoResult<KeyValueStore>::success(KeyValueStore(Database(fresh.value().db), {}, aside));
}

// Returns a copy, so changing it does not alter the record; set() has to store it back.
std::optional<nlohmann::json> KeyValueStore::get(std::string_view key) const {
    const auto it = record_.find(std::string(key));
    if (it == record_.end()) {
        return std::nullopt;
    }
    return it->second;
}

// Adds the key or replaces its value, in memory until the next save().
void KeyValueStore::set(std::string_view key, nlohmann::json value) {
    record_[std::string(key)] = std::move(value);
}

void KeyValueStore::remove(std::string_view key) {
    record_.erase(std::string(key));
}

void KeyValueStore::clear() {
    record_.clear();
}

// Replaces the timeout given to open() for later waits on a lock, such as the one at the start of
// save().
void KeyValueStore::setBusyTimeoutMs(int ms) {
    sqlite3_busy_timeout(db_.get(), ms);
}

// Encodes the record, takes the write lock, rotates the backups, inserts the rows and commits. A
// failure before the commit rolls the file back to the record it held, and the record in memory is
// left as it is in every case.
IoStatus KeyValueStore::save() {
    sqlite3* db = db_.get();
    // Encode first: a value that cannot be written as JSON fails the save before anything changes.
    std::vector<std::pair<std::string, std::string>> rows;
    rows.reserve(record_.size());
    try {
        for (const auto& [key, value] : record_) {
            // dump() throws for strings that are not valid UTF-8.
            rows.emplace_back(key, value.dump());
        }
    } catch (const nlohmann::json::exception& e) {
        return IoStatus::failure(std::string("cannot encode the record: ") + e.what());
    }
    std::string error;
    // IMMEDIATE takes the write lock at once, so a busy database fails here, after the busy
    // timeout, with nothing yet to undo.
    if (!exec(db, "BEGIN IMMEDIATE", error)) {
        return IoStatus::failure("cannot save: " + error);
    }
    // The reason arrives as a finished string, because the ROLLBACK would replace the connection's
    // last error. Its own error is dropped in favour of the first.
    const auto rollBack = [&](std::string why) {
        std::string ignored;
        exec(db, "ROLLBACK", ignored);
        return IoStatus::failure("cannot save: " + why);
    };
    // The record being replaced becomes the newest backup; only the newest few are kept.
    static constexpr const char* kRotate =
        "INSERT INTO backup(generation, key, value)"
        " SELECT (SELECT COALESCE(MAX(generation), 0) + 1 FROM backup), key, value FROM record"
        " WHERE EXISTS (SELECT 1 FROM record);"
        "DELETE FROM backup WHERE generation <= (SELECT MAX(generation) FROM backup) - 3;"
        "DELETE FROM record;";
    // With generations 1, 2 and 3 stored, the replaced record becomes 4 and those up to 4 - 3 = 1
    // are deleted, leaving 2, 3 and 4. An empty stored record adds no generation, so it pushes no
    // older backup out.
    static_assert(kBackupsKept == 3, "the rotation above keeps three generations");
    if (!exec(db, kRotate, error)) {
        return rollBack(error);
    }
    const Statement insert = prepare(db, "INSERT INTO record(key, value) VALUES(?1, ?2)");
    if (!insert) {
        return rollBack(lastError(db));
    }
    for (const auto& [key, value] : rows) {
        // A statement that has been stepped must be reset before it can take new values.
        // SQLITE_STATIC makes SQLite use the text in place, which works because rows outlives the
        // statement's steps.
        sqlite3_reset(insert.get());
        sqlite3_bind_text(insert.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert.get(), 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
        if (sqlite3_step(insert.get()) != SQLITE_DONE) {
            return rollBack(lastError(db));
        }
    }
    if (!exec(db, "COMMIT", error)) {
        return rollBack(error);
    }
    return ioOk();
}

// Gives one map per generation, newest first, read from the file and not from the record in
// memory; unsaved changes do not show here.
IoResult<std::vector<std::map<std::string, nlohmann::json>>> KeyValueStore::backups() const {
    using Result = IoResult<std::vector<std::map<std::string, nlohmann::json>>>;
    const Statement generations =
        prepare(db_.get(), "SELECT DISTINCT generation FROM backup ORDER BY generation DESC");
    if (!generations) {
        return Result::failure(lastError(db_.get()));
    }
    std::vector<std::map<std::string, nlohmann::json>> all;
    while (sqlite3_step(generations.get()) == SQLITE_ROW) {
        const auto generation = sqlite3_column_int64(generations.get(), 0);
        const Statement rows = prepare(db_.get(), "SELECT key, value FROM backup WHERE generation = ?1");
        sqlite3_bind_int64(rows.get(), 1, generation);
        std::map<std::string, nlohmann::json> record;
        while (sqlite3_step(rows.get()) == SQLITE_ROW) {
            record.emplace(text(rows.get(), 0), nlohmann::json::parse(text(rows.get(), 1), nullptr, false));
        }
        all.push_back(std::move(record));
    }
    return Result::success(std::move(all));
}

} // namespace platform
