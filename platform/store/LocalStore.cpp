#include "platform/store/LocalStore.hpp"

#include "platform/io/JsonFile.hpp"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <system_error>

namespace platform {

namespace {

constexpr const char* SCHEMA =
    "CREATE TABLE IF NOT EXISTS record(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS record_backups("
    "  seq INTEGER PRIMARY KEY AUTOINCREMENT, saved_at INTEGER NOT NULL, record TEXT NOT NULL);";

struct StatementFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        return nullptr;
    }
    return Statement(raw);
}

std::string columnText(sqlite3_stmt* s, int column) {
    const auto* text = sqlite3_column_text(s, column);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

std::string timestampForFileName() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Moves a damaged database (and its journal files) aside under a dated name that is not taken yet.
std::filesystem::path moveAside(const std::filesystem::path& file) {
    const std::string base = file.string() + ".damaged-" + timestampForFileName();
    std::filesystem::path target = base;
    for (int n = 2; std::filesystem::exists(target); ++n) {
        target = base + "-" + std::to_string(n);
    }
    std::error_code ec;
    std::filesystem::rename(file, target, ec);
    if (ec) {
        return {};
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::filesystem::path side = file.string() + suffix;
        if (std::filesystem::exists(side)) {
            std::filesystem::rename(side, target.string() + suffix, ec);
        }
    }
    return target;
}

enum class Health { Healthy, Damaged, Foreign, Unusable };

// The columns of a table, in order; empty when there is no such table.
std::string columnsOf(sqlite3* db, const char* table) {
    const std::string sql = std::string("PRAGMA table_info(") + table + ");";
    const Statement info = prepare(db, sql.c_str());
    std::string columns;
    while (info && sqlite3_step(info.get()) == SQLITE_ROW) {
        columns += (columns.empty() ? "" : ",") + columnText(info.get(), 1);
    }
    return columns;
}

// True when the database holds nothing, or only our tables with our columns. Anything else
// belongs to another program and is never written to.
bool holdsOnlyOurTables(sqlite3* db) {
    const Statement tables = prepare(db, "SELECT name FROM sqlite_master WHERE type = 'table';");
    if (!tables) {
        return false;
    }
    while (sqlite3_step(tables.get()) == SQLITE_ROW) {
        const std::string name = columnText(tables.get(), 0);
        if (name != "record" && name != "record_backups" && name != "sqlite_sequence") {
            return false;
        }
    }
    const std::string record = columnsOf(db, "record");
    const std::string backups = columnsOf(db, "record_backups");
    return (record.empty() || record == "key,value") && (backups.empty() || backups == "seq,saved_at,record");
}

// Opens the file and proves it is a healthy database of ours. A file that is not a
// database, or fails its check, is Damaged; a database of another program is Foreign;
// one the system will not let us open or write (permissions, I/O) is Unusable and must
// be left where it is.
Health openHealthy(const std::filesystem::path& file, int flags, int busyTimeoutMs, const char* vfs,
                   sqlite3*& out, std::string& error) {
    out = nullptr;
    std::error_code ec;
    if (std::filesystem::exists(file, ec) && !std::filesystem::is_regular_file(file, ec)) {
        error = file.string() + " is not a file";
        return Health::Foreign;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &db, flags, vfs);
    if (rc != SQLITE_OK) {
        error = std::string("cannot open ") + file.string() + ": " + sqlite3_errstr(rc);
        sqlite3_close(db);
        return Health::Unusable;
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    const bool writable = (flags & SQLITE_OPEN_READWRITE) != 0;
    bool checkFailed = false;
    bool healthy = false;
    {
        const Statement check = prepare(db, "PRAGMA quick_check;");
        healthy = check && sqlite3_step(check.get()) == SQLITE_ROW;
        checkFailed = healthy && columnText(check.get(), 0) != "ok";
        healthy = healthy && !checkFailed;
    }
    // Checked before anything is changed, so another program's file stays exactly as it was.
    if (healthy && !holdsOnlyOurTables(db)) {
        error = file.string() + " holds the tables of another program";
        sqlite3_close(db);
        return Health::Foreign;
    }
    if (healthy && writable) {
        healthy = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr,
                               nullptr) == SQLITE_OK &&
                  sqlite3_exec(db, SCHEMA, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (healthy) {
        out = db;
        return Health::Healthy;
    }
    const int code = sqlite3_errcode(db) & 0xff;
    error = std::string("cannot use ") + file.string() + ": " +
            (checkFailed ? "integrity check failed" : sqlite3_errmsg(db));
    sqlite3_close(db);
    const bool damaged = checkFailed || code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
    return damaged ? Health::Damaged : Health::Unusable;
}

} // namespace

void LocalStore::Closer::operator()(sqlite3* db) const {
    sqlite3_close(db);
}

LocalStore::LocalStore(PassKey /*unused*/, std::filesystem::path file, sqlite3* db, bool writable)
    : file_(std::move(file)) {
    attach(db, writable);
}

void LocalStore::attach(sqlite3* db, bool writable) {
    db_.reset(db);
    writable_ = writable && db != nullptr;
    walPages_ = 0;
    if (writable_) {
        // Replaces SQLite's own automatic checkpoint: save() decides when the log is folded back.
        sqlite3_wal_hook(
            db_.get(),
            [](void* self, sqlite3* /*db*/, const char* /*name*/, int pages) {
                static_cast<LocalStore*>(self)->walPages_ = pages;
                return SQLITE_OK;
            },
            this);
    }
}

std::filesystem::path LocalStore::setAside() {
    attach(nullptr, false);
    record_ = nlohmann::json::object();
    const std::filesystem::path moved = moveAside(file_);
    if (moved.empty()) {
        return moved;
    }
    sqlite3* db = nullptr;
    std::string error;
    const bool healthy = openHealthy(file_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, busyTimeoutMs_,
                                     vfs_.empty() ? nullptr : vfs_.c_str(), db, error) == Health::Healthy;
    attach(healthy ? db : nullptr, healthy);
    return moved;
}

LocalStore::~LocalStore() = default;

LocalStore::Opened LocalStore::open(const std::filesystem::path& file, int busyTimeoutMs, const char* vfs) {
    Opened opened;
    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    constexpr int readWrite = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // What cannot be ours is moved aside whole and a new record starts in its place; when it
    // cannot be moved, it is left alone and every save fails with the reason.
    const auto setAside = [&](const std::string& why) {
        opened.wasDamaged = true;
        opened.setAsideBecause = why;
        opened.movedAsideTo = moveAside(file);
        if (opened.movedAsideTo.empty()) {
            opened.error = "cannot move " + file.string() + " aside (" + why + ")";
            return false;
        }
        return true;
    };
    sqlite3* db = nullptr;
    std::string why;
    Health health = openHealthy(file, readWrite, busyTimeoutMs, vfs, db, why);
    opened.error = why;
    if (health == Health::Damaged || health == Health::Foreign) {
        health = Health::Unusable;
        if (setAside(why)) {
            health = openHealthy(file, readWrite, busyTimeoutMs, vfs, db, opened.error);
        }
    }
    bool writable = health == Health::Healthy;
    if (health == Health::Unusable && std::filesystem::is_regular_file(file, ec) && !opened.wasDamaged) {
        // Cannot write here (a read-only folder, say): still show the player what was saved.
        std::string ignored;
        (void)openHealthy(file, SQLITE_OPEN_READONLY, busyTimeoutMs, vfs, db, ignored);
    }
    opened.store = std::make_unique<LocalStore>(PassKey{}, file, db, writable);
    opened.store->busyTimeoutMs_ = busyTimeoutMs;
    opened.store->vfs_ = vfs != nullptr ? vfs : "";
    if (db == nullptr) {
        return opened;
    }
    if (writable) {
        opened.error.clear();
    }
    const RecordRead read = opened.store->loadRecord();
    opened.restoredFromBackup = read == RecordRead::FromBackup;
    if (read == RecordRead::Failed) {
        opened.error = std::string("cannot read the saved record: ") + sqlite3_errmsg(db);
    } else if (read == RecordRead::Refused && writable && !opened.wasDamaged) {
        // Neither the record nor any backup reads: keep the file for rescue, start afresh.
        opened.store.reset();
        db = nullptr;
        writable = false;
        if (setAside("no copy of the record can be read")) {
            writable = openHealthy(file, readWrite, busyTimeoutMs, vfs, db, opened.error) == Health::Healthy;
        }
        opened.store = std::make_unique<LocalStore>(PassKey{}, file, db, writable);
        opened.store->busyTimeoutMs_ = busyTimeoutMs;
        opened.store->vfs_ = vfs != nullptr ? vfs : "";
        if (writable && opened.store->loadRecord() == RecordRead::Read) {
            opened.error.clear();
        }
    }
    return opened;
}

LocalStore::RecordRead LocalStore::loadRecord() {
    record_ = nlohmann::json::object();
    const Statement rows = prepare(db_.get(), "SELECT key, value FROM record;");
    if (!rows) {
        return RecordRead::Failed;
    }
    bool intact = true;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        auto value = JsonFile::parse(columnText(rows.get(), 1));
        if (!value) {
            intact = false;
            break;
        }
        record_[columnText(rows.get(), 0)] = std::move(value).value();
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        intact = false;
    }
    if (intact) {
        return RecordRead::Read;
    }
    // The newest record is unreadable: take the newest backup that still reads.
    record_ = nlohmann::json::object();
    const Statement backups = prepare(db_.get(), "SELECT record FROM record_backups ORDER BY seq DESC;");
    while (backups && sqlite3_step(backups.get()) == SQLITE_ROW) {
        auto value = JsonFile::parse(columnText(backups.get(), 0));
        if (value && value.value().is_object()) {
            record_ = std::move(value).value();
            return RecordRead::FromBackup;
        }
    }
    return RecordRead::Refused;
}

const nlohmann::json* LocalStore::find(const std::string& key) const {
    const auto it = record_.find(key);
    return it != record_.end() ? &*it : nullptr;
}

void LocalStore::set(const std::string& key, nlohmann::json value) {
    record_[key] = std::move(value);
}

void LocalStore::erase(const std::string& key) {
    record_.erase(key);
}

void LocalStore::clear() {
    record_ = nlohmann::json::object();
}

bool LocalStore::exec(const char* sql) const {
    return sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

SaveResult LocalStore::save() {
    if (!db_ || !writable_) {
        return {SaveStatus::Failed, "the saved record's file cannot be written: " + file_.string()};
    }
    SaveResult result = saveOnce();
    if (result.status == SaveStatus::StorageFull) {
        // The log (with the failed attempt in it) holds space: folded back and emptied, it may
        // leave room for this save, and otherwise for the next one once room is made.
        checkpoint();
        result = saveOnce();
        if (!result.ok()) {
            checkpoint();
        }
    } else if (result.ok() && walPages_ >= WAL_PAGES_KEPT) {
        // A small log instead of SQLite's 4 MB: folded back and emptied once it holds more
        // than a save or two, so the record saves in a few hundred KB of free space.
        checkpoint();
    }
    return result;
}

void LocalStore::checkpoint() {
    if (sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) ==
        SQLITE_OK) {
        walPages_ = 0;
    }
}

SaveResult LocalStore::saveOnce() {
    const auto fail = [this]() {
        const int code = sqlite3_extended_errcode(db_.get());
        SaveResult result{(code & 0xff) == SQLITE_FULL ? SaveStatus::StorageFull : SaveStatus::Failed,
                          sqlite3_errmsg(db_.get())};
        if (!sqlite3_get_autocommit(db_.get())) {
            (void)exec("ROLLBACK;");
        }
        return result;
    };
    if (!exec("BEGIN IMMEDIATE;") || !exec("DELETE FROM record;")) {
        return fail();
    }
    {
        const Statement insert = prepare(db_.get(), "INSERT INTO record(key, value) VALUES(?1, ?2);");
        if (!insert) {
            return fail();
        }
        for (const auto& [key, value] : record_.items()) {
            // Text that is not valid UTF-8 is saved with replacement characters rather than failing.
            const std::string text = JsonFile::text(value);
            sqlite3_bind_text(insert.get(), 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert.get(), 2, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(insert.get()) != SQLITE_DONE) {
                return fail();
            }
            sqlite3_reset(insert.get());
        }
    }
    // The oldest backup goes before the new one is written, so its pages are reused.
    const std::string trim =
        "DELETE FROM record_backups WHERE seq <= (SELECT MAX(seq) FROM record_backups) - " +
        std::to_string(BACKUPS_KEPT - 1) + ";";
    if (!exec(trim.c_str())) {
        return fail();
    }
    {
        const Statement backup =
            prepare(db_.get(), "INSERT INTO record_backups(saved_at, record) VALUES(?1, ?2);");
        const std::string text = JsonFile::text(record_);
        if (!backup) {
            return fail();
        }
        sqlite3_bind_int64(backup.get(), 1, nowMs());
        sqlite3_bind_text(backup.get(), 2, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(backup.get()) != SQLITE_DONE) {
            return fail();
        }
    }
    if (!exec("COMMIT;")) {
        return fail();
    }
    return {};
}

int LocalStore::backupCount() const {
    if (!db_) {
        return 0;
    }
    const Statement count = prepare(db_.get(), "SELECT COUNT(*) FROM record_backups;");
    return count && sqlite3_step(count.get()) == SQLITE_ROW ? sqlite3_column_int(count.get(), 0) : 0;
}

void LocalStore::limitPagesForTesting(int pages) {
    if (db_ && writable_) {
        const std::string sql = "PRAGMA max_page_count=" + std::to_string(pages) + ";";
        (void)exec(sql.c_str());
    }
}

} // namespace platform
