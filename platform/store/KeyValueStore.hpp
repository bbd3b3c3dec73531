#pragma once

#include "platform/io/IoResult.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace platform {

// A persistent record of keys and JSON values in one SQLite file. The record lives in
// memory; save() writes all of it in one transaction (WAL journal, full sync), so a crash
// or power cut leaves either the old or the new record. A failed save leaves the last good
// record on disk. Each save also keeps the record it replaces, so the last three good
// records stay in the file as rolling backups.
class KeyValueStore {
public:
    static constexpr int kBackupsKept = 3;

    // Opens or creates the file. A file that is not SQLite, or is damaged, is moved aside
    // to "<file>.damaged-<UTC date and time>" and a new, empty record starts; recovered()
    // then says so, for the caller to tell the player.
    // busyTimeoutMs: how long to wait for another writer before an open or a save fails.
    [[nodiscard]] static IoResult<KeyValueStore> open(const std::filesystem::path& file,
                                                      int busyTimeoutMs = 2000);

    KeyValueStore(KeyValueStore&&) noexcept;
    KeyValueStore& operator=(KeyValueStore&&) noexcept;
    ~KeyValueStore();

    [[nodiscard]] bool recovered() const { return !damagedCopy_.empty(); }
    // Where the damaged file went, when recovered().
    [[nodiscard]] const std::filesystem::path& damagedCopy() const { return damagedCopy_; }

    [[nodiscard]] std::optional<nlohmann::json> get(std::string_view key) const;
    [[nodiscard]] bool contains(std::string_view key) const { return record_.contains(std::string(key)); }
    void set(std::string_view key, nlohmann::json value);
    void remove(std::string_view key);
    void clear();
    [[nodiscard]] const std::map<std::string, nlohmann::json>& record() const { return record_; }

    [[nodiscard]] IoStatus save();

    // The previous good records, newest first (at most kBackupsKept).
    [[nodiscard]] IoResult<std::vector<std::map<std::string, nlohmann::json>>> backups() const;

    void setBusyTimeoutMs(int ms);

private:
    struct Close {
        void operator()(sqlite3* db) const;
    };
    using Database = std::unique_ptr<sqlite3, Close>;

    KeyValueStore(Database db, std::map<std::string, nlohmann::json> record,
                  std::filesystem::path damagedCopy);

    Database db_;
    std::map<std::string, nlohmann::json> record_;
    std::filesystem::path damagedCopy_;
};

} // namespace platform
