/*
 * Exercises KeyValueStore against real SQLite files, each test in its own temporary folder. Values
 * set on a store stay in memory until save writes them, so the tests judge a save by opening the
 * file again or by querying it over a separate SQLite connection. Other cases start from a file
 * that is garbage, damaged, locked or unable to grow, and check which record survives. The
 * recovered flag tells whether opening had to set the old file aside and start empty.
 */
#include "platform/store/KeyValueStore.hpp"
#include "tests/unit/platform_services/TempFolder.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/resource.h>

namespace platform {
namespace {

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opens a connection of its own, so it sees what is committed to the file and not what a store
// holds in memory. Gives the first column of the first row as text, or an empty string when the
// query yields no row.
std::string pragma(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    std::string value;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        // The text is copied here because SQLite's pointer is valid only until the statement is
        // stepped again or finalized.
        value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

TEST(KeyValueStoreTest, SavedRecordComesBackAfterReopening) {
    TempFolder temp;
    const auto file = temp.path() / "AppData.sqlite";
    {
        // This store ends with the block, so the values checked below have to come from the file.
        auto store = KeyValueStore::open(file);
        ASSERT_TRUE(store) << store.error();
        EXPECT_FALSE(store.value().recovered());
        store.value().set("playerCoins", 120);
        store.value().set("selectedSongName", "Ode to Joy");
        store.value().set("musicListScrollData", nlohmann::json{{"y", -340.5}, {"card3", 7}});
        // A stored null differs from a missing key: this one comes back as a JSON null, while
        // didInit, never set, gives no value at all.
        store.value().set("lastBonusDate", nullptr);
        ASSERT_TRUE(store.value().save());
    }
    auto again = KeyValueStore::open(file);
    ASSERT_TRUE(again);
    EXPECT_EQ(again.value().get("playerCoins"), nlohmann::json(120));
    EXPECT_EQ(again.value().get("selectedSongName"), nlohmann::json("Ode to Joy"));
    EXPECT_EQ(again.value().get("musicListScrollData")->at("y"), -340.5);
    EXPECT_TRUE(again.value().get("lastBonusDate")->is_null());
    EXPECT_FALSE(again.value().get("didInit").has_value());
    // WAL mode is recorded in the database file itself, which is why a separate connection can see
    // it.
    EXPECT_EQ(pragma(file, "PRAGMA journal_mode"), "wal");
}

TEST(KeyValueStoreTest, KeepsTheLastThreeGoodRecordsAsBackups) {
    TempFolder temp;
    auto store = KeyValueStore::open(temp.path() / "AppData.sqlite");
    ASSERT_TRUE(store);
    // Saves 1 to 5 in turn. The current record holds 5, so the backups are 4, 3 and 2, newest
    // first, and 1 has dropped out.
    for (int coins = 1; coins <= 5; ++coins) {
        store.value().set("playerCoins", coins);
        ASSERT_TRUE(store.value().save());
    }
    const auto backups = store.value().backups();
    ASSERT_TRUE(backups);
    ASSERT_EQ(backups.value().size(), 3U);
    EXPECT_EQ(backups.value()[0].at("playerCoins"), 4);
    EXPECT_EQ(backups.value()[1].at("playerCoins"), 3);
    EXPECT_EQ(backups.value()[2].at("playerCoins"), 2);
}

TEST(KeyValueStoreTest, FileThatIsNotADatabaseIsMovedAsideAndANewRecordStarts) {
    TempFolder temp;
    const auto file = temp.path() / "AppData.sqlite";
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // the store opens it.
    std::ofstream(file, std::ios::binary)
        << "this was never a database, just some bytes that happen to be here";
    auto store = KeyValueStore::open(file);
    ASSERT_TRUE(store) << store.error();
    EXPECT_TRUE(store.value().recovered());
    EXPECT_TRUE(store.value().record().empty());
    const auto aside = store.value().damagedCopy();
    EXPECT_NE(aside.filename().string().find("AppData.sqlite.damaged-"), std::string::npos);
    EXPECT_EQ(slurp(aside), "this was never a database, just some bytes that happen to be here");
    store.value().set("didInit", true);
    ASSERT_TRUE(store.value().save());
    auto again = KeyValueStore::open(file);
    ASSERT_TRUE(again);
    // The flag describes this opening only: the replacement file is a good database, so nothing
    // had to be recovered.
    EXPECT_FALSE(again.value().recovered());
    EXPECT_EQ(again.value().get("didInit"), nlohmann::json(true));
}

TEST(KeyValueStoreTest, DamagedDatabaseIsMovedAside) {
    TempFolder temp;
    const auto file = temp.path() / "AppData.sqlite";
    {
        auto store = KeyValueStore::open(file);
        ASSERT_TRUE(store);
        // 200 values of 100 characters make at least 20,000 bytes, enough to push the file past
        // the 12,288 bytes that the damage below needs.
        for (int i = 0; i < 200; ++i) {
            store.value().set("key" + std::to_string(i), std::string(100, 'v'));
        }
        ASSERT_TRUE(store.value().save());
    }
    // Read only after the store is gone: in WAL mode new pages may sit in a side file until a
    // checkpoint, which SQLite normally runs when the last connection closes.
    std::string bytes = slurp(file);
    ASSERT_GT(bytes.size(), 3U * 4096);
    // Overwrites bytes 4096 to 12287 and leaves the start of the file alone. The SQLite header
    // stays valid, so the damage has to be noticed further in, unlike in the test with plain text.
    for (std::size_t i = 4096; i < 3 * 4096; ++i) {
        bytes[i] = static_cast<char>(0xA5);
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    auto store = KeyValueStore::open(file);
    ASSERT_TRUE(store) << store.error();
    EXPECT_TRUE(store.value().recovered());
    EXPECT_TRUE(store.value().record().empty());
    EXPECT_EQ(slurp(store.value().damagedCopy()), bytes);
}

TEST(KeyValueStoreTest, SaveThatFailsOnAFullDiskKeepsTheLastGoodRecord) {
    TempFolder temp;
    const auto file = temp.path() / "AppData.sqlite";
    {
        auto store = KeyValueStore::open(file);
        ASSERT_TRUE(store);
        store.value().set("playerCoins", 10);
        ASSERT_TRUE(store.value().save());

        store.value().set("playerCoins", 11);
        // 256 KiB cannot fit under the 64 KiB file size limit set below, so this save has to fail
        // part way.
        store.value().set("musicListScrollData", std::string(256 * 1024, 'x'));
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Crossing the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write returns an error that SQLite can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered; the hard limit stays, so the old value can be put back
        // without privileges.
        small.rlim_cur = 64 * 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const IoStatus status = store.value().save();
        // The limit covers the whole process, so it is lifted before the checks and before the
        // file is opened again.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(status.ok());
        EXPECT_FALSE(status.error().empty());
        // Memory keeps the change for the next attempt.
        EXPECT_EQ(store.value().get("playerCoins"), nlohmann::json(11));
    }
    auto again = KeyValueStore::open(file);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again.value().recovered());
    // The failed save is all or nothing: the small change from 10 to 11 is absent from the file
    // along with the large value.
    EXPECT_EQ(again.value().get("playerCoins"), nlohmann::json(10));
    EXPECT_FALSE(again.value().contains("musicListScrollData"));
}

TEST(KeyValueStoreTest, SaveBlockedByAnotherWriterFailsAndRetriesLater) {
    TempFolder temp;
    const auto file = temp.path() / "AppData.sqlite";
    auto store = KeyValueStore::open(file);
    ASSERT_TRUE(store);
    store.value().set("playerNotes", 1);
    ASSERT_TRUE(store.value().save());
    // With no waiting time, a save that meets a lock fails at once and the test does not stall.
    store.value().setBusyTimeoutMs(0);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock right away, without having to change any data.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store.value().set("playerNotes", 2);
    EXPECT_FALSE(store.value().save().ok());
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(pragma(file, "SELECT value FROM record WHERE key = 'playerNotes'"), "1");

    // Nothing is set between the two saves, so the failed one must have kept 2 as a pending change
    // for this one to write.
    ASSERT_TRUE(store.value().save());
    EXPECT_EQ(pragma(file, "SELECT value FROM record WHERE key = 'playerNotes'"), "2");
}

TEST(KeyValueStoreTest, ValueThatCannotBeEncodedFailsTheSaveCleanly) {
    TempFolder temp;
    auto store = KeyValueStore::open(temp.path() / "AppData.sqlite");
    ASSERT_TRUE(store);
    store.value().set("a", 1);
    ASSERT_TRUE(store.value().save());
    // These bytes are not valid UTF-8, which nlohmann::json refuses to serialize by throwing. The
    // test expects that to surface as a failed status.
    store.value().set("name", "\xff\xfe not text");
    EXPECT_FALSE(store.value().save().ok());
    auto backups = store.value().backups();
    ASSERT_TRUE(backups);
    // One good save has no predecessor to back up. An entry here would mean the failed save had
    // already rotated the first record out.
    EXPECT_TRUE(backups.value().empty());
}

TEST(KeyValueStoreTest, LockedFileIsNotMistakenForADamagedOne) {
    TempFolder temp;
    const auto file = temp.path() / "AppData.sqlite";
    {
        auto store = KeyValueStore::open(file);
        ASSERT_TRUE(store);
        store.value().set("playerCoins", 5);
        ASSERT_TRUE(store.value().save());
    }
    // Another program holds the file exclusively: opening fails, the record is not moved aside.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=DELETE; BEGIN EXCLUSIVE;",
                 nullptr, nullptr, nullptr);
    auto blocked = KeyValueStore::open(file, 0);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Either outcome of the blocked opening is accepted. If it did succeed, it must show the saved
    // record and must not have treated the lock as damage.
    if (blocked) {
        EXPECT_FALSE(blocked.value().recovered());
        EXPECT_EQ(blocked.value().get("playerCoins"), nlohmann::json(5));
    }
    auto again = KeyValueStore::open(file);
    ASSERT_TRUE(again) << again.error();
    EXPECT_FALSE(again.value().recovered());
    EXPECT_EQ(again.value().get("playerCoins"), nlohmann::json(5));
}

} // namespace
} // namespace platform
