#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>

struct sqlite3;

namespace platform {

enum class SaveStatus { Saved, StorageFull, Failed };

struct SaveResult {
    SaveStatus status = SaveStatus::Saved;
    std::string message;
    [[nodiscard]] bool ok() const { return status == SaveStatus::Saved; }
};

// The player's saved record: one object of keys and JSON values in an SQLite file.
// Every save writes the whole record in one transaction (WAL, full sync), so a crash
// at any moment leaves either the old or the new record. The last good records are
// kept as rolling backups in the same file, so the loader can undo one bad write.
class LocalStore {
public:
    static constexpr int BACKUPS_KEPT = 3;
    // The log is folded back once it holds this many pages (4 KB each).
    static constexpr int WAL_PAGES_KEPT = 16;

    struct Opened {
        std::unique_ptr<LocalStore>
            store;               // always set: a store that cannot be opened still holds the record in memory
        bool wasDamaged = false; // the file was not a readable record of ours; it was moved aside
        std::filesystem::path movedAsideTo;
        std::string setAsideBecause;
        bool restoredFromBackup = false; // the newest record was unreadable; the newest good backup was taken
        std::string error;               // why the file could not be used at all (saves will fail)
    };

    // busyTimeoutMs: how long an open or a save waits for another program holding the file.
    // vfs: the SQLite file system to use by name (tests); null for the default one.
    [[nodiscard]] static Opened open(const std::filesystem::path& file, int busyTimeoutMs = 2000,
                                     const char* vfs = nullptr);

private:
    struct PassKey {
        explicit PassKey() = default;
    };

public:
    // Use open(); the private key keeps construction inside the class.
    LocalStore(PassKey, std::filesystem::path file, sqlite3* db, bool writable);
    ~LocalStore();
    LocalStore(const LocalStore&) = delete;
    LocalStore& operator=(const LocalStore&) = delete;

    [[nodiscard]] const nlohmann::json& record() const { return record_; }
    [[nodiscard]] const nlohmann::json* find(const std::string& key) const;
    void set(const std::string& key, nlohmann::json value);
    void erase(const std::string& key);
    void clear();

    // Writes the whole in-memory record. On failure the file keeps the last good record
    // and the in-memory record stays as changed, so the next save tries again.
    [[nodiscard]] SaveResult save();

    // For a record the store reads but its owner refuses: the file is moved aside whole, as a
    // damaged one is, and an empty record starts in its place. Returns where the file went;
    // empty when it could not be moved (then saves fail).
    [[nodiscard]] std::filesystem::path setAside();

    [[nodiscard]] int backupCount() const;
    [[nodiscard]] const std::filesystem::path& file() const { return file_; }

    // Caps the database size in pages, as a full disk would (tests).
    void limitPagesForTesting(int pages);

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    using Handle = std::unique_ptr<sqlite3, Closer>;

    enum class RecordRead { Read, FromBackup, Refused, Failed };

    void attach(sqlite3* db, bool writable);
    [[nodiscard]] bool exec(const char* sql) const;
    [[nodiscard]] RecordRead loadRecord();
    [[nodiscard]] SaveResult saveOnce();
    void checkpoint();

    std::filesystem::path file_;
    Handle db_;
    bool writable_ = false;
    int walPages_ = 0; // pages in the write-ahead log after the last commit
    int busyTimeoutMs_ = 2000;
    std::string vfs_;
    nlohmann::json record_ = nlohmann::json::object();
};

} // namespace platform
