/*
 * Checks how a LocalStore keeps a record of JSON values in a SQLite file across normal use,
 * damage, lack of space and sudden death. The tests follow one path: open the file, set values,
 * save, then open it again and compare, so what counts is what reached the disk. Between the two
 * opens a test may overwrite the file, change it through raw SQLite or hold a lock on it. The
 * result of open tells the outcomes apart: a new record, a restored backup, a file moved aside, or
 * an error with a store that still works in memory. The parameterised suites run one sequence over
 * several kinds of bad file, and the last test kills a separate saving process 200 times on the
 * same file.
 */
#include "platform/store/LocalStore.hpp"
#include "tests/support/QuotaVfs.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::LocalStore;
using platform::SaveStatus;

// Gives a test its own empty folder and removes it afterwards. The path is built in SetUp because
// the name of the running test is known there.
class LocalStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart and the test name keeps tests of one run apart.
        // For a parameterised test the name holds a slash, as in "IsSetAsideAndSavesWork/aFolder",
        // so the path gains one more level.
        dir_ = fs::temp_directory_path() / ("keyrush-store-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        // Creates the missing parents too, which the extra level of a parameterised test name
        // needs.
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // The read-only test takes away the write permission of this folder, and without giving it
        // back remove_all could not delete the entries inside. The error code overloads keep a
        // failed cleanup from throwing.
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    fs::path file() const { return dir_ / "AppData.db"; }
    std::vector<fs::path> damagedCopies() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            // A match at position 0 means the name starts with the prefix, so the live file
            // AppData.db is not counted. A write-ahead log moved along with its database would
            // count as a second copy, hence the check of the last extension.
            if (entry.path().filename().string().find("AppData.db.damaged-") == 0 &&
                entry.path().extension() != ".db-wal") {
                found.push_back(entry.path());
            }
        }
        return found;
    }
    fs::path dir_;
};

TEST_F(LocalStoreTest, MissingFileIsANewEmptyRecordAndValuesSurviveAReopen) {
    {
        // The inner scope closes this store before the file is opened again, so the values checked
        // below must come from disk.
        auto opened = LocalStore::open(file());
        EXPECT_FALSE(opened.wasDamaged);
        EXPECT_TRUE(opened.error.empty());
        EXPECT_TRUE(opened.store->record().empty());
        opened.store->set("playerCoins", 120);
        opened.store->set("songStatuses", "{\"1\":{}}");
        // A null is a value of its own: the key must come back holding null, while a key that was
        // not set is reported by find as nullptr.
        opened.store->set("lastBonusDate", nullptr);
        ASSERT_TRUE(opened.store->save().ok());
    }
    auto reopened = LocalStore::open(file());
    const auto& record = reopened.store->record();
    EXPECT_EQ(record.at("playerCoins"), 120);
    EXPECT_EQ(record.at("songStatuses"), "{\"1\":{}}");
    EXPECT_TRUE(record.at("lastBonusDate").is_null());
    EXPECT_EQ(reopened.store->find("missing"), nullptr);
}

TEST_F(LocalStoreTest, EmptyFileIsANewPlayer) {
    // Leaves a file of zero bytes, which SQLite takes for an empty database. It must count as a
    // fresh start and not as damage.
    std::ofstream(file()).close();
    auto opened = LocalStore::open(file());
    EXPECT_FALSE(opened.wasDamaged);
    EXPECT_TRUE(opened.store->record().empty());
    EXPECT_TRUE(opened.store->save().ok());
}

TEST_F(LocalStoreTest, TextThatIsNotUtf8IsSavedWithoutFailing) {
    auto opened = LocalStore::open(file());
    // The byte 0xFC is u-umlaut in Latin-1 but cannot start a character in UTF-8, and JSON text
    // must be UTF-8. The save has to cope with it instead of throwing.
    opened.store->set("selectedSongName", std::string("F\xfcr Elise"));
    ASSERT_TRUE(opened.store->save().ok());
    auto reopened = LocalStore::open(file());
    // The one bad byte comes back as EF BF BD, the UTF-8 form of the replacement character U+FFFD,
    // and the text around it is unchanged.
    EXPECT_EQ(reopened.store->record().at("selectedSongName"), "F\xef\xbf\xbdr Elise");
}

TEST_F(LocalStoreTest, KeepsOnlyTheLastThreeRecordsAsBackups) {
    auto opened = LocalStore::open(file());
    for (int i = 0; i < 6; ++i) {
        // The value differs in each round, so all six saves have something new to write, and the
        // count is then compared with the limit.
        opened.store->set("n", i);
        ASSERT_TRUE(opened.store->save().ok());
    }
    EXPECT_EQ(opened.store->backupCount(), LocalStore::BACKUPS_KEPT);
}

struct DamageCase {
    const char* name;
    std::string contents; // written over the file; empty means truncate a real database
    // GoogleTest prints the parameter through this function, so a failure shows the short case
    // name instead of 5000 bytes of contents.
    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

class LocalStoreDamageTest : public LocalStoreTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(LocalStoreDamageTest, DamagedFileIsMovedAsideAndANewRecordStarts) {
    {
        auto opened = LocalStore::open(file());
        // 200 values of 300 bytes make 60000 bytes, so the database spans many pages and cutting
        // it to a third surely loses some of them.
        for (int i = 0; i < 200; ++i) {
            opened.store->set("key" + std::to_string(i), std::string(300, 'v'));
        }
        ASSERT_TRUE(opened.store->save().ok());
    }
    const auto originalSize = fs::file_size(file());
    if (GetParam().contents.empty()) {
        fs::resize_file(file(), originalSize / 3);
    } else {
        std::ofstream(file(), std::ios::binary | std::ios::trunc) << GetParam().contents;
    }
    // A leftover write-ahead log could bring back good pages on the next open and hide the damage.
    // Removing a file that does not exist is no error here.
    fs::remove(file().string() + "-wal");
    // Measured after the damage and before the open: 5000 bytes for the garbage, 30 for the text,
    // a third of the original for the cut file. The copy moved aside must have this same size.
    const auto damagedSize = fs::file_size(file());

    auto opened = LocalStore::open(file());
    EXPECT_TRUE(opened.wasDamaged);
    EXPECT_TRUE(opened.store->record().empty());
    ASSERT_FALSE(opened.movedAsideTo.empty());
    EXPECT_TRUE(fs::exists(opened.movedAsideTo));
    EXPECT_EQ(fs::file_size(opened.movedAsideTo), damagedSize); // the damaged file is kept, not overwritten
    EXPECT_EQ(damagedCopies().size(), 1U);
    opened.store->set("fresh", true);
    EXPECT_TRUE(opened.store->save().ok());
}

// The lambda turns the case name into the last part of the test name, so names must be unique
// within the suite and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LocalStoreDamageTest,
                         ::testing::Values(DamageCase{"garbage", std::string(5000, '\x5a')},
                                           DamageCase{"text", "this is not a database at all\n"},
                                           DamageCase{"truncated", ""}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The record has one row per key with the value as JSON text, and one value that cannot be parsed
// makes the reader drop the whole record for a backup. The file itself is sound, so it is not
// moved aside.
TEST_F(LocalStoreTest, AnUnreadableNewestRecordFallsBackToTheLastGoodBackup) {
    {
        auto opened = LocalStore::open(file());
        opened.store->set("playerCoins", 10);
        ASSERT_TRUE(opened.store->save().ok());
        opened.store->set("playerCoins", 20);
        ASSERT_TRUE(opened.store->save().ok());
    }
    // One bad write: the file stays a valid database but a value is no longer JSON.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "UPDATE record SET value = '{broken' WHERE key = 'playerCoins';", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    auto opened = LocalStore::open(file());
    EXPECT_FALSE(opened.wasDamaged);
    EXPECT_TRUE(opened.restoredFromBackup);
    // 20 and not 10: the newest backup already holds what the last save wrote, so losing the main
    // record costs no progress.
    EXPECT_EQ(opened.store->record().at("playerCoins"), 20);
}

TEST_F(LocalStoreTest, AFullDiskReportsTheFailureKeepsTheLastRecordAndSavesOnceSpaceReturns) {
    auto opened = LocalStore::open(file());
    auto& store = *opened.store;
    store.set("playerCoins", 5);
    ASSERT_TRUE(store.save().ok());

    // At 4096 bytes a page, 8 pages hold 32768 bytes, far less than the 200000 bytes of the bulk
    // value set below.
    store.limitPagesForTesting(8);
    store.set("playerCoins", 6);
    store.set("bulk", std::string(200000, 'b'));
    const auto failed = store.save();
    EXPECT_EQ(failed.status, SaveStatus::StorageFull);
    EXPECT_FALSE(failed.message.empty());
    EXPECT_EQ(store.record().at("playerCoins"), 6); // memory keeps the change for the next try

    {
        // A second store on the same file sees what was committed. The old 5 and the missing bulk
        // value show that the failed save left neither of its two changes behind.
        auto other = LocalStore::open(file());
        EXPECT_EQ(other.store->record().at("playerCoins"), 5);
        EXPECT_EQ(other.store->find("bulk"), nullptr);
    }

    // Nothing is set again after the limit is raised. The save writes the record still held in
    // memory, which is why the file then shows 6.
    store.limitPagesForTesting(100000);
    ASSERT_TRUE(store.save().ok());
    auto reopened = LocalStore::open(file());
    EXPECT_EQ(reopened.store->record().at("playerCoins"), 6);
}

// Runs SQL on the file directly, as another program (or a damaged write) would.
void execOn(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    // A fatal assertion returns from this helper and not from the calling test, and GoogleTest
    // allows it here because the function returns void.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // SQLite leaves the pointer null when the call succeeds, and sqlite3_free accepts null, so
    // both outcomes take the same way out.
    sqlite3_free(error);
    sqlite3_close(db);
}

// Gives valid JSON of a chosen depth: nestedArray(2) is "[[]]". The depth alone is then the reason
// for a refusal, not the syntax.
std::string nestedArray(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

struct RefusedRecordCase {
    const char* name;
    std::string sql; // run on a saved record of ours
    // Keeps the SQL out of the test output, as one case carries 200000 brackets.
    friend void PrintTo(const RefusedRecordCase& c, std::ostream* os) { *os << c.name; }
};

class LocalStoreRefusedRecordTest : public LocalStoreTest,
                                    public ::testing::WithParamInterface<RefusedRecordCase> {};

// A record the reader refuses, with no backup to fall back on, is set aside like a damaged
// file: starting afresh must not overwrite what may still be rescued.
TEST_P(LocalStoreRefusedRecordTest, IsSetAsideAndANewRecordStarts) {
    {
        auto opened = LocalStore::open(file());
        opened.store->set("playerCoins", 7);
        ASSERT_TRUE(opened.store->save().ok());
    }
    execOn(file(), GetParam().sql);
    auto opened = LocalStore::open(file());
    EXPECT_TRUE(opened.wasDamaged);
    EXPECT_TRUE(opened.store->record().empty());
    ASSERT_FALSE(opened.movedAsideTo.empty());
    opened.store->set("fresh", true);
    EXPECT_TRUE(opened.store->save().ok());
    // Closes the new store, so that the check at the end reads its value from the file through a
    // store opened afresh.
    opened.store.reset();

    sqlite3* kept = nullptr;
    // Opened read-only, so that looking at the copy cannot change it.
    ASSERT_EQ(sqlite3_open_v2(opened.movedAsideTo.c_str(), &kept, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* rows = nullptr;
    // Counts by key and not by value. Both cases change the value column and leave the key in
    // place, so exactly one row must remain.
    ASSERT_EQ(sqlite3_prepare_v2(kept, "SELECT COUNT(*) FROM record WHERE key = 'playerCoins';", -1, &rows,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(rows), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(rows, 0), 1) << "the set-aside copy keeps the old record";
    sqlite3_finalize(rows);
    sqlite3_close(kept);
    EXPECT_EQ(LocalStore::open(file()).store->record().at("fresh"), true);
}

// Both cases also take away the way back, or the store would restore a backup instead of setting
// the file aside. The first deletes the backups and nests the value 100000 arrays deep; the second
// leaves the backups in place but makes each of them, like the record, unparseable.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalStoreRefusedRecordTest,
    ::testing::Values(
        RefusedRecordCase{"nestedTooDeep", "DELETE FROM record_backups; UPDATE record SET value = '{\"a\":" +
                                               nestedArray(100000) + "}' WHERE key = 'playerCoins';"},
        RefusedRecordCase{"everyCopyBroken",
                          "UPDATE record SET value = '{oops'; UPDATE record_backups SET record = '[oops';"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A case is a function that puts something at the record's path before the store first opens it.
// It gets the path as an argument because the folder is not known when the cases are listed.
struct ForeignCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    friend void PrintTo(const ForeignCase& c, std::ostream* os) { *os << c.name; }
};

class LocalStoreForeignTest : public LocalStoreTest, public ::testing::WithParamInterface<ForeignCase> {};

// What sits at the record's place but is not a record of ours is never written to: it is kept
// aside as it was, and a new record starts that saves.
TEST_P(LocalStoreForeignTest, IsSetAsideAndSavesWork) {
    GetParam().make(file());
    auto opened = LocalStore::open(file());
    // The flag is also set for a healthy database of another program: it tells that something was
    // moved out of the way, not that the contents were broken.
    EXPECT_TRUE(opened.wasDamaged);
    EXPECT_TRUE(opened.error.empty()) << opened.error;
    ASSERT_FALSE(opened.movedAsideTo.empty());
    EXPECT_TRUE(fs::exists(opened.movedAsideTo));
    opened.store->set("playerCoins", 3);
    EXPECT_TRUE(opened.store->save().ok());
    EXPECT_EQ(LocalStore::open(file()).store->record().at("playerCoins"), 3);
    // A folder cannot be opened as a database, so its check ends with the file inside it.
    if (fs::is_directory(opened.movedAsideTo)) {
        EXPECT_TRUE(fs::exists(opened.movedAsideTo / "inside.txt")) << "the folder moved whole";
        return;
    }
    // The other program's data is untouched.
    sqlite3* kept = nullptr;
    ASSERT_EQ(sqlite3_open_v2(opened.movedAsideTo.c_str(), &kept, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* tables = nullptr;
    // Joins the names of all tables into one string. A single name proves that the store did not
    // add its own tables before it moved the file.
    ASSERT_EQ(sqlite3_prepare_v2(kept, "SELECT group_concat(name) FROM sqlite_master WHERE type = 'table';",
                                 -1, &tables, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(tables), SQLITE_ROW);
    // One side is made a std::string so that the characters are compared. Two plain char pointers
    // would compare addresses.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(tables, 0))),
              GetParam().name == std::string("otherTables") ? "users" : "record");
    sqlite3_finalize(tables);
    sqlite3_close(kept);
}

// The second case has a table with the right name but without the key and value columns, so a
// check of the table name alone would accept it.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalStoreForeignTest,
    ::testing::Values(
        ForeignCase{
            "otherTables",
            [](const fs::path& f) {
                execOn(f, "CREATE TABLE users(id INTEGER, name TEXT); INSERT INTO users VALUES(1, 'x');");
            }},
        ForeignCase{
            "otherColumns",
            [](const fs::path& f) {
                execOn(f, "CREATE TABLE record(id INTEGER, data BLOB); INSERT INTO record VALUES(1, x'00');");
            }},
        ForeignCase{"aFolder",
                    [](const fs::path& f) {
                        fs::create_directories(f);
                        std::ofstream(f / "inside.txt") << "keep me";
                    }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// About the size of a player's record with every song played.
void fillRecord(LocalStore& store, int round) {
    // Adds entries until the text reaches 32768 bytes, so it ends at most one entry above that.
    // For song 2 in round 5 the entry is "2":{"stars":1,"score":79}, from (2 + 5) % 6 and 2 * 37 +
    // 5.
    std::string statuses;
    for (int song = 0; statuses.size() < 32 * 1024; ++song) {
        statuses += "\"" + std::to_string(song) + "\":{\"stars\":" + std::to_string((song + round) % 6) +
                    ",\"score\":" + std::to_string(song * 37 + round) + "},";
    }
    // The entries end in a comma, which JSON forbids before a closing brace, so a last empty "end"
    // entry follows them.
    store.set("songStatuses", "{" + statuses + "\"end\":{}}");
    // The coins carry the round number, so a later read tells which save the file holds.
    store.set("playerCoins", round);
}

// Lifts the limit when the test ends, also when a failed assertion leaves it early. The VFS is
// held by reference and is shared, so a limit left behind would reach other tests in the same
// process.
class QuotaGuard {
public:
    QuotaGuard()
        : vfs_(test_support::QuotaVfs::install()) {}
    ~QuotaGuard() { vfs_.removeLimit(); }
    // Hands out a changeable VFS from a const guard, since const does not reach through the
    // reference. The test relies on this to set limits on a const quota.
    test_support::QuotaVfs& operator*() const { return vfs_; }
    test_support::QuotaVfs* operator->() const { return &vfs_; }

private:
    test_support::QuotaVfs& vfs_;
};

// A 32 KB record saves, again and again, with 200 KB of room; a save that does not fit fails
// with the file intact; once room returns, saving resumes in the same run.
TEST_F(LocalStoreTest, SavesInLittleRoomFailsWhenFullAndResumesThroughAByteQuota) {
    const QuotaGuard quota;
    auto opened = LocalStore::open(file(), 2000, test_support::QuotaVfs::NAME);
    ASSERT_TRUE(opened.error.empty()) << opened.error;
    auto& store = *opened.store;
    // Lets the file and its backups grow without a limit first, so the room given next is measured
    // from a file already in use.
    for (int round = 0; round < 5; ++round) {
        fillRecord(store, round);
        ASSERT_TRUE(store.save().ok());
    }
    // The 35 rounds that follow write over 1.1 million bytes of song text into 204800 bytes of
    // room, so they pass only if the space of old records is used again.
    quota->setLimit(quota->used() + 200 * 1024);
    for (int round = 5; round < 40; ++round) {
        fillRecord(store, round);
        const auto saved = store.save();
        ASSERT_TRUE(saved.ok()) << "round " << round << ": " << saved.message << " (room " << quota->room()
                                << ")";
    }

    // 4096 bytes cannot take a record of 32 KB, so the next save must fail.
    quota->setLimit(quota->used() + 4096);
    const int refusedBefore = quota->refusals();
    fillRecord(store, 100);
    const auto failed = store.save();
    EXPECT_EQ(failed.status, SaveStatus::StorageFull) << failed.message;
    // Shows that it was the quota that turned a write down, and not some other error reported as a
    // full disk.
    EXPECT_GT(quota->refusals(), refusedBefore);
    EXPECT_EQ(LocalStore::open(file()).store->record().at("playerCoins"), 39) << "the last record is intact";
    fillRecord(store, 101);
    // A second try while still full must give the same clear answer, so the first failure has not
    // left the store in an odd state.
    EXPECT_EQ(store.save().status, SaveStatus::StorageFull);

    quota->setLimit(quota->used() + 200 * 1024);
    fillRecord(store, 102);
    const auto resumed = store.save();
    ASSERT_TRUE(resumed.ok()) << resumed.message;
    EXPECT_EQ(LocalStore::open(file()).store->record().at("playerCoins"), 102);
}

// The same on a real file system that fills up (needs root to mount one).
TEST_F(LocalStoreTest, SavesInLittleRoomFailsWhenFullAndResumesOnARealSmallDisk) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    const fs::path disk = dir_ / "disk";
    fs::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=2m") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    // Declared before the store, so it is destroyed after it and before TearDown empties the
    // folder. MNT_DETACH lets the unmount go through even if a file there is still open.
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};
    const fs::path filler = disk / "filler";
    // Fills the disk, then frees `room` bytes of it.
    const auto leaveRoom = [&](std::size_t room) {
        // Opened for appending, so a second call goes on filling the gap left by the first.
        std::ofstream out(filler, std::ios::binary | std::ios::app);
        const std::string block(4096, 'f');
        // The flush after each block matters: a write may just land in the stream's buffer, and a
        // full disk shows when the data is handed to the system.
        while (out.write(block.data(), block.size()) && out.flush()) {
        }
        out.close();
        const auto size = fs::file_size(filler);
        // Sizes are unsigned, so a filler smaller than the wanted room is cut to 0 instead of
        // wrapping round to a huge size.
        fs::resize_file(filler, size > room ? size - room : 0);
    };

    auto opened = LocalStore::open(disk / "AppData.db");
    ASSERT_TRUE(opened.error.empty()) << opened.error;
    auto& store = *opened.store;
    fillRecord(store, 0);
    ASSERT_TRUE(store.save().ok());
    leaveRoom(200 * 1024);
    for (int round = 1; round < 30; ++round) {
        fillRecord(store, round);
        const auto saved = store.save();
        ASSERT_TRUE(saved.ok()) << "round " << round << ": " << saved.message;
    }
    leaveRoom(0);
    fillRecord(store, 100);
    EXPECT_EQ(store.save().status, SaveStatus::StorageFull);
    // 29 is the last round of the loop above; the failed round 100 must not show.
    EXPECT_EQ(LocalStore::open(disk / "AppData.db").store->record().at("playerCoins"), 29);
    fs::remove(filler);
    fillRecord(store, 101);
    const auto resumed = store.save();
    ASSERT_TRUE(resumed.ok()) << resumed.message;
    opened.store.reset();
    EXPECT_EQ(LocalStore::open(disk / "AppData.db").store->record().at("playerCoins"), 101);
}

TEST_F(LocalStoreTest, AReadOnlyFolderStillShowsTheRecordAndReportsSavesAsFailed) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root";
    }
    {
        auto opened = LocalStore::open(file());
        opened.store->set("playerNotes", 42);
        ASSERT_TRUE(opened.store->save().ok());
    }
    // Without the write permission on the folder SQLite can read the database but cannot create a
    // journal or log file beside it, so saving has to fail.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    auto opened = LocalStore::open(file());
    EXPECT_FALSE(opened.wasDamaged);
    // Uses a default of 0, so a lost record shows up as 0 against 42 instead of an exception.
    EXPECT_EQ(opened.store->record().value("playerNotes", 0), 42);
    opened.store->set("playerNotes", 43);
    EXPECT_EQ(opened.store->save().status, SaveStatus::Failed);
}

TEST_F(LocalStoreTest, AnUnopenablePlaceGivesAnErrorAndFailingSavesButNoCrash) {
    // An ordinary file stands where the path needs a folder, so the database can be neither opened
    // nor created there.
    std::ofstream(dir_ / "not-a-folder") << "x";
    auto opened = LocalStore::open(dir_ / "not-a-folder" / "AppData.db");
    // The store exists even when open fails, so callers can go on using the record in memory
    // without checking for null.
    ASSERT_TRUE(opened.store);
    EXPECT_FALSE(opened.error.empty());
    EXPECT_FALSE(opened.wasDamaged);
    opened.store->set("playerCoins", 1);
    EXPECT_EQ(opened.store->save().status, SaveStatus::Failed);
    EXPECT_EQ(opened.store->record().at("playerCoins"), 1);
}

TEST_F(LocalStoreTest, ASaveBlockedByAnotherWriterFailsKeepsTheRecordAndWorksLater) {
    auto opened = LocalStore::open(file(), 0);
    opened.store->set("playerNotes", 1);
    ASSERT_TRUE(opened.store->save().ok());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first write, so the
    // save below meets a busy file.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    opened.store->set("playerNotes", 2);
    EXPECT_EQ(opened.store->save().status, SaveStatus::Failed);
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(LocalStore::open(file()).store->record().at("playerNotes"), 1);
    // The same store saves once the lock is gone. The value 2 was kept in memory, so it is not set
    // again.
    ASSERT_TRUE(opened.store->save().ok());
    EXPECT_EQ(LocalStore::open(file()).store->record().at("playerNotes"), 2);
}

TEST_F(LocalStoreTest, AFileLockedByAnotherProgramIsNotMistakenForADamagedOne) {
    {
        auto opened = LocalStore::open(file());
        opened.store->set("playerCoins", 5);
        ASSERT_TRUE(opened.store->save().ok());
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    // Holds the whole file, so that even reading it can be refused. A busy file looks unreadable
    // for a while, and moving it aside would take a good record away from the player.
    sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=DELETE; BEGIN EXCLUSIVE;",
                 nullptr, nullptr, nullptr);
    auto blocked = LocalStore::open(file(), 0);
    EXPECT_FALSE(blocked.wasDamaged);
    EXPECT_TRUE(damagedCopies().empty());
    sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Closes the store opened under the lock, so the last open starts clean and has to find the 5
    // saved at the beginning.
    blocked.store.reset();
    auto again = LocalStore::open(file());
    EXPECT_FALSE(again.wasDamaged);
    EXPECT_EQ(again.store->record().at("playerCoins"), 5);
}

// A process killed at any moment while saving leaves a complete record: every key holds
// the same counter, and the counter never goes back.
TEST_F(LocalStoreTest, KillingASavingProcessNeverLeavesAMixedRecord) {
    // The fixed seed gives the same series of delays and save counts in each run, although the
    // exact moment of a kill still depends on the machine.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delayUs(0, 1500);
    long lastCounter = 0;
    int observedSaves = 0;
    for (int round = 0; round < 200; ++round) {
        pid_t child = 0;
        std::string path = file().string();
        char* argv[] = {const_cast<char*>(STORE_CRASH_CHILD), path.data(), nullptr};
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the pipe, over which it sends one byte after each
        // completed save.
        posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, ready[0]);
        ASSERT_EQ(posix_spawn(&child, STORE_CRASH_CHILD, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ready[1]);
        // Let a few saves complete, then kill it at a random moment of the next ones.
        const int savesFirst = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < savesFirst; ++i) {
            char mark = 0;
            // The parent has closed its own writing end by now, so if the child dies early the
            // read returns 0 and the test fails instead of waiting for ever.
            ASSERT_EQ(::read(ready[0], &mark, 1), 1) << "the saving process stopped";
        }
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // The child leaves its loop by itself only when a save fails, and that is a normal exit.
        // Death by signal therefore shows that its saves worked until the kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own in round " << round;

        auto opened = LocalStore::open(file());
        ASSERT_FALSE(opened.wasDamaged) << "round " << round;
        ASSERT_TRUE(opened.error.empty()) << opened.error;
        const auto& record = opened.store->record();
        // An empty record is accepted only while no counter has been seen. The file is shared by
        // all rounds, so later on it would mean lost data.
        if (record.empty()) {
            ASSERT_EQ(lastCounter, 0) << "a saved record vanished in round " << round;
            continue;
        }
        const long counter = record.at("counter").get<long>();
        ASSERT_EQ(record.at("copy").get<long>(), counter);
        ASSERT_EQ(record.at("statuses").at("song").get<long>(), counter);
        const std::string text = record.at("text").get<std::string>();
        // The length of the text changes with the counter, so the records differ in size. For 100
        // it is 100 % 97 = 3, so 120 times x followed by "100".
        ASSERT_EQ(text,
                  std::string(static_cast<std::size_t>(counter % 97) * 40, 'x') + std::to_string(counter));
        ASSERT_GE(counter, lastCounter) << "round " << round;
        // The child goes on from the counter in the file, and at least one byte was read before
        // the kill, so a completed save must have raised the counter in each round.
        observedSaves += counter > lastCounter ? 1 : 0;
        lastCounter = counter;
    }
    EXPECT_EQ(observedSaves, 200); // every round saved before it was killed
}

} // namespace
