#include "game/progress/PersistentData.hpp"
#include "game/appdata/AppData.hpp"
#include "platform/core/SingletonRegistry.hpp"
#include "platform/store/LocalStore.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace keyrush {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Parses the file anew on each call, so a test can change its document without affecting another.
// The ordered JSON type keeps the songs in file order, which the expected lists below rely on.
Json fixture() {
    std::ifstream in(PROGRESS_FIXTURE);
    return Json::parse(in);
}

// Records what the progress asked of the services around it.
struct RecordingServices : ProgressServices {
    void submitScore(const std::string& board, int value) override { scores.emplace_back(board, value); }
    void setNotificationsEnabled(bool enabled) override { notifications.push_back(enabled); }
    std::optional<int> backupTotalPlayerNotes() const override { return backupNotes; }
    void syncBackup() override { ++syncs; }
    void onSaveFailed(const std::string& reason) override { failures.push_back(reason); }
    void print(const std::string& line) override { lines.push_back(line); }

    std::vector<std::pair<std::string, int>> scores;
    std::vector<bool> notifications;
    // Empty stands for no downloaded copy. Tests set this to steer whether a change leads to a
    // sync.
    std::optional<int> backupNotes;
    int syncs = 0;
    std::vector<std::string> failures;
    std::vector<std::string> lines;
};

class PersistentDataTest : public ::testing::Test {
protected:
    // The folder name carries the process id and the test name, so tests running in parallel
    // processes don't share a store. Whatever an earlier run left there is removed before the
    // first launch.
    void SetUp() override {
        platform::SingletonRegistry::instance().resetAll();
        dir_ = fs::temp_directory_path() / ("keyrush-progress-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        services_ = std::make_shared<RecordingServices>();
        loadConfig(fixture());
    }
    void TearDown() override {
        platform::SingletonRegistry::instance().resetAll();
        fs::remove_all(dir_);
    }

    // A failed ASSERT in a helper leaves only the helper, so the calling test would go on after a
    // rejected document, already marked as failed.
    void loadConfig(const Json& document) {
        const auto result = AppData::getInstance().loadDocument(document);
        ASSERT_TRUE(result.ok()) << result.message();
    }

    // Fills in only what the caller left unset, so a test names just the settings it cares about.
    // The environment must be set before getInstance, which is where the progress starts. The
    // fixed random number 0.25 makes the device id predictable.
    PersistentData& start(PersistentData::Environment overrides = {}) {
        overrides.storeFile = overrides.storeFile.empty() ? dir_ / "AppData.db" : overrides.storeFile;
        if (!overrides.services) {
            overrides.services = services_;
        }
        if (!overrides.random01) {
            overrides.random01 = [] {
                return 0.25;
            };
        }
        PersistentData::setEnvironment(overrides);
        return PersistentData::getInstance();
    }

    // Ends this launch (the configuration stays) and starts the next one on the same file.
    PersistentData& restart(const Json& document) {
        // The reset comes first so that the next getInstance reads the file again instead of
        // handing back the progress in memory. The document goes in before start, so the saved
        // record meets the new configuration.
        platform::SingletonRegistry::instance().resetAll();
        loadConfig(document);
        return start();
    }

    // Gives each song one price per instrument, matched by position to the three instruments. The
    // video song costs coins for the first, 3 videos for the second and 5 for the third. The other
    // songs repeat their first price three times.
    static Json perInstrumentDocument() {
        Json document = fixture();
        document["settings"]["shouldGenerateSongsForEachInstrument"] = true;
        for (auto& [slug, song] : document["songs"].items()) {
            if (slug == "video") {
                song["price"] =
                    Json::parse(R"([{"currency":"coins","value":10},{"currency":"video","value":3},
                                                {"currency":"video","value":5}])");
            } else {
                song["price"] = Json::array({song["price"][0], song["price"][0], song["price"][0]});
            }
        }
        return document;
    }

    // Keeps the order in which the progress lists its statuses, so tests can check order as well
    // as content. The instrument is appended only where a status has one, as in "Scale/guitar";
    // with one status per song the name stands alone.
    static std::vector<std::string> listed(const PersistentData& progress) {
        std::vector<std::string> names;
        for (const auto& status : progress.getArrayfiedSongStatuses()) {
            names.push_back(status->songName + (status->instrumentId ? "/" + *status->instrumentId : ""));
        }
        return names;
    }

    fs::path dir_;
    std::shared_ptr<RecordingServices> services_;
};

TEST_F(PersistentDataTest, ANewPlayerHasOnlyTheStartSongUnlockedAndNothingElse) {
    auto& progress = start();
    EXPECT_EQ(progress.selectedSongName(), "Scale");
    EXPECT_EQ(progress.selectedInstrumentId(), "piano");
    EXPECT_EQ(progress.playerCoins(), 0);
    EXPECT_EQ(progress.playerNotes(), 0);
    EXPECT_EQ(progress.getAmountOfUnlockedSongs(), 1);
    EXPECT_TRUE(progress.getSongStatus("Scale", "piano")->unlocked);
    EXPECT_EQ(listed(progress), (std::vector<std::string>{"Scale", "Carry", "Video Song", "Bonus Song"}));
    // The product is 2249999.5 and the half goes up to 2250000, so this value also pins the
    // rounding: cutting off the fraction would give 3249999.
    EXPECT_EQ(progress.deviceId(), "3250000"); // 1000000 + round(8999998 x 0.25)
    EXPECT_EQ(progress.record().at("didInit"), true);
    // Reading with at() throws on an absent key, so this also requires that a date never set is
    // stored as null and not left out.
    EXPECT_TRUE(progress.record().at("lastBonusDate").is_null());
    EXPECT_FALSE(progress.storeWasDamaged());
}

TEST_F(PersistentDataTest, DeviceIdsAreSevenDigitsAcrossTheWholeRandomRange) {
    // The last row nearly reaches 1: 8999998 x 0.9999999999 is about 8999997.9991, which rounds to
    // 8999998 and gives 9999998. The middle row adds 4499999 to 1000000.
    const std::vector<std::pair<double, std::string>> cases = {
        {0.0, "1000000"}, {0.5, "5499999"}, {0.9999999999, "9999998"}};
    for (const auto& [r, expected] : cases) {
        // Each case gets a new launch on an empty folder, so no record saved by the case before
        // can supply the id.
        platform::SingletonRegistry::instance().resetAll();
        fs::remove_all(dir_);
        loadConfig(fixture());
        PersistentData::Environment environment;
        // The number is copied under a new name because a structured binding could not be captured
        // directly before C++20.
        environment.random01 = [value = r] {
            return value;
        };
        EXPECT_EQ(start(environment).deviceId(), expected) << "r = " << r;
    }
}

TEST_F(PersistentDataTest, ProgressSurvivesARestart) {
    {
        // The reference is confined to this block because the restart below replaces the instance
        // it refers to.
        auto& progress = start();
        progress.earnCoins(40);
        progress.earnNotes(100);
        progress.setPlayerNotes(progress.playerNotes() - 50);
        progress.setSongStatus(1234, 3, "Scale", "piano");
        progress.unlockSong("Carry", "piano");
        progress.setLastBonusDate(1700000000000);
        progress.setMusicListScrollData({{"y", -120}, {"topLineDisplaying", 2}});
    }
    auto& progress = restart(fixture());
    EXPECT_EQ(progress.playerCoins(), 40);
    EXPECT_EQ(progress.playerNotes(), 50);
    EXPECT_EQ(progress.totalPlayerNotes(), 100); // spending lowers only the balance
    EXPECT_EQ(progress.totalPlayerCoins(), 40);
    EXPECT_EQ(progress.getSongStatus("Scale", "piano")->bestScore(), 1234);
    EXPECT_EQ(progress.getSongStatus("Scale", "piano")->stars(), 3);
    EXPECT_TRUE(progress.getSongStatus("Carry", "piano")->unlocked);
    EXPECT_EQ(progress.lastBonusDate(), 1700000000000);
    EXPECT_EQ(progress.musicListScrollData().at("y"), -120);
    EXPECT_EQ(progress.deviceId(), "3250000");
    // All three stars come from Scale; Carry was unlocked without a score.
    EXPECT_EQ(progress.getAmountOfUnlockedStars(), 3);
}

TEST_F(PersistentDataTest, ScoresAndStarsKeepTheBestWithinTheirCaps) {
    struct Offer {
        int score, stars, bestScore, bestStars;
    };
    // The rows build on each other, so their order matters. 300 with 1 star is below the best and
    // changes nothing, 120000 with 7 stars is cut to 99999 and 5, and the negative offer leaves
    // those caps in place.
    const std::vector<Offer> offers = {
        {500, 2, 500, 2}, {300, 1, 500, 2}, {120000, 7, 99999, 5}, {-5, -1, 99999, 5}};
    auto& progress = start();
    for (const auto& offer : offers) {
        progress.setSongStatus(offer.score, offer.stars, "Scale", "piano");
        const auto status = progress.getSongStatus("Scale", "piano");
        EXPECT_EQ(status->bestScore(), offer.bestScore) << "after offering " << offer.score;
        EXPECT_EQ(status->stars(), offer.bestStars) << "after offering " << offer.stars;
    }
}

TEST_F(PersistentDataTest, ANewerConfigurationAddsLockedStatusesInOrderAndKeepsRemovedOnes) {
    {
        auto& progress = start();
        progress.setSongStatus(800, 4, "Carry", "piano");
        progress.unlockSong("Carry", "piano");
    }
    Json newer = fixture();
    newer["songs"].erase("carry");
    // The new song is a copy of the video song with its own name and id. The ordered document puts
    // it last, so its status is expected at the end of the list.
    newer["songs"]["added"] = newer["songs"]["video"];
    newer["songs"]["added"]["name"] = "Added Song";
    newer["songs"]["added"]["id"] = 5;
    auto& progress = restart(newer);
    EXPECT_EQ(listed(progress),
              (std::vector<std::string>{"Scale", "Video Song", "Bonus Song", "Added Song"}));
    EXPECT_FALSE(progress.getSongStatus("Added Song", "piano")->unlocked);
    // Carry was saved with 4 stars and unlocked, yet neither count includes it: both cover only
    // songs that the current configuration lists.
    EXPECT_EQ(progress.getAmountOfUnlockedStars(), 0);
    EXPECT_EQ(progress.getAmountOfUnlockedSongs(), 1);
    // The removed song's progress is kept for a configuration that lists it again.
    EXPECT_EQ(progress.getSongStatus("Carry", "piano")->bestScore(), 800);
    // A change in this launch comes before the saved text is read, so the check covers a list
    // written without Carry in the configuration. The list is stored as JSON inside a text, hence
    // the second parse.
    progress.setSongStatus(10, 1, "Scale", "piano");
    const auto saved = Json::parse(progress.record().at("songStatuses").get<std::string>());
    EXPECT_EQ(saved.at("Carry").at("stars"), 4);
}

TEST_F(PersistentDataTest, PerInstrumentModeKeepsOneStatusPerSongAndInstrumentAndAddsNewInstruments) {
    Json document = perInstrumentDocument();
    // Replaces the configuration that SetUp loaded, and has to do so before the first start.
    loadConfig(document);
    {
        auto& progress = start();
        // Four songs times three instruments make 12 statuses; the fourth instrument added below
        // makes 16.
        EXPECT_EQ(progress.getArrayfiedSongStatuses().size(), 12U);
        EXPECT_TRUE(progress.getSongStatus("Scale", "piano")->unlocked);
        EXPECT_FALSE(progress.getSongStatus("Scale", "harp")->unlocked);
        // The id numbers the song and instrument pairs from 1: (song id - 1) x instruments +
        // instrument index + 1. For song 2 and the third instrument, index 2, that is 3 + 2 + 1 =
        // 6.
        EXPECT_EQ(progress.getSongStatus("Carry", "harp")->getID(AppData::getInstance()),
                  (2 - 1) * 3 + 2 + 1);
        progress.setSongStatus(50, 2, "Scale", "harp");
    }
    // The new instrument is a copy of the first under another id. Since prices go by position,
    // each song also needs a fourth price to match it.
    document["settings"]["instruments"].push_back(document["settings"]["instruments"][0]);
    document["settings"]["instruments"][3]["id"] = "guitar";
    for (auto& [slug, song] : document["songs"].items()) {
        song["price"].push_back(song["price"][0]);
    }
    auto& progress = restart(document);
    EXPECT_EQ(progress.getArrayfiedSongStatuses().size(), 16U);
    // Statuses are grouped by song, so the new one comes fourth, right after Scale's three older
    // instruments, and not at the end of the whole list.
    EXPECT_EQ(listed(progress)[3], "Scale/guitar");
    EXPECT_EQ(progress.getSongStatus("Scale", "harp")->stars(), 2);
}

TEST_F(PersistentDataTest, TheWheelNeedsATrustedDateAndItsInterval) {
    auto& progress = start();
    const DateMs now = 1700000000000;
    const double interval = AppData::getInstance().wheelIntervalInMilliseconds;
    EXPECT_FALSE(progress.isWheelBonusAvailable(std::nullopt));
    // An empty remaining time has two meanings: no date to reckon from, as here, or a wheel that
    // is ready, as two lines below. Callers need isWheelBonusAvailable to tell them apart.
    EXPECT_FALSE(progress.getWheelBonusRemainingMs(std::nullopt));
    EXPECT_TRUE(progress.isWheelBonusAvailable(now)); // never spun
    EXPECT_FALSE(progress.getWheelBonusRemainingMs(now));

    progress.setLastWheelSpinDate(now);
    EXPECT_FALSE(progress.isWheelBonusAvailable(now + 1000));
    EXPECT_EQ(progress.getWheelBonusRemainingMs(now + 1000), static_cast<std::int64_t>(interval) - 1000);
    // The limit is inclusive: the wheel is ready at exactly one interval after the spin, not a
    // millisecond later.
    EXPECT_TRUE(progress.isWheelBonusAvailable(now + static_cast<DateMs>(interval)));
    EXPECT_FALSE(progress.isWheelBonusAvailable(std::nullopt));
}

TEST_F(PersistentDataTest, ACloudCopyLeavesBothDatesAsTheyWere) {
    auto& progress = start();
    progress.setLastBonusDate(1000);
    progress.setLastWheelSpinDate(2000);
    // Starting from the current record means only the four fields changed below differ. One date
    // is replaced by a later one and the other by null, so neither a newer nor a missing date may
    // displace the local one.
    Json copy = progress.record();
    copy["lastBonusDate"] = {{"$date", 9999}};
    copy["lastWheelSpinDate"] = nullptr;
    copy["playerCoins"] = 777;
    copy["totalPlayerNotes"] = 5000;
    progress.loadGameState(copy, false);
    EXPECT_EQ(progress.lastBonusDate(), 1000);
    EXPECT_EQ(progress.lastWheelSpinDate(), 2000);
    EXPECT_EQ(progress.playerCoins(), 777);
    EXPECT_EQ(progress.totalPlayerNotes(), 5000);
}

TEST_F(PersistentDataTest, AVideoPricedSongCountsDownAndUnlocksForTheFirstVideoPricedInstrument) {
    loadConfig(perInstrumentDocument());
    auto& progress = start();
    // Fetched once and used after later watches, so the returned record has to be the live one and
    // not a snapshot.
    auto record = progress.getVideoCurrencyStatus("Video Song");
    ASSERT_TRUE(record);
    progress.setVideoCurrencyStatus("Video Song");
    EXPECT_FALSE(record->checkCompletion(progress));
    // The walk goes on past the first video price, so the last one not reached is reported.
    EXPECT_EQ(record->remainingWatchesToUnlock, 4);
    // The second argument is added to the watches so far: 1 + 2 = 3, which meets the second
    // instrument's price of 3 but not the third's 5. The first is priced in coins, so watching
    // doesn't open it.
    progress.setVideoCurrencyStatus("Video Song", 2);
    EXPECT_TRUE(record->checkCompletion(progress));
    EXPECT_TRUE(progress.getSongStatus("Video Song", "musicbox")->unlocked);
    EXPECT_FALSE(progress.getSongStatus("Video Song", "harp")->unlocked);
    EXPECT_FALSE(progress.getSongStatus("Video Song", "piano")->unlocked);
}

TEST_F(PersistentDataTest, AVideoPricedSongInOneStatusModeReportsWhatRemains) {
    auto& progress = start();
    auto record = progress.getVideoCurrencyStatus("Video Song");
    progress.setVideoCurrencyStatus("Video Song");
    EXPECT_FALSE(record->checkCompletion(progress));
    // One watch with two remaining means the song's price here is three videos.
    EXPECT_EQ(record->remainingWatchesToUnlock, 2);
    const auto saved = Json::parse(progress.record().at("videoCurrencyStatuses").get<std::string>());
    EXPECT_EQ(saved.at("Video Song").at("videosWatched"), 1);

    // Songs and items are looked up by name through the same call, and the type field tells them
    // apart.
    auto item = progress.getVideoCurrencyStatus("magnet");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->type, "item");
    progress.setVideoCurrencyStatus("magnet", 2);
    EXPECT_TRUE(item->checkCompletion(progress));
    EXPECT_TRUE(progress.getItemStatus("magnet")->unlocked);
    EXPECT_FALSE(progress.getVideoCurrencyStatus("double")); // not video-priced
}

TEST_F(PersistentDataTest, TheBonusLockedSongIsTheFirstLockedBonusPricedOne) {
    auto& progress = start();
    ASSERT_TRUE(progress.getBonusLockedSong());
    EXPECT_EQ(progress.getBonusLockedSong()->songName, "Bonus Song");
    // The result follows the current statuses: once the only bonus-priced song is open, there is
    // none left to offer.
    progress.unlockSong("Bonus Song", "piano");
    EXPECT_FALSE(progress.getBonusLockedSong());
}

TEST_F(PersistentDataTest, ALoadedRecordNeverKeepsValuesThatBreakTheRules) {
    {
        auto& progress = start();
        (void)progress;
    }
    // Write a hostile record straight into the store, then start on it.
    {
        auto opened = platform::LocalStore::open(dir_ / "AppData.db");
        auto& store = *opened.store;
        // Each value below has the wrong range or the wrong kind. Numbers out of range are pulled
        // to the nearest limit: -40 to 0, 1e300 to the largest int, 12 stars to 5. Values of the
        // wrong kind are dropped: text for notes reads as 0, text for a flag as false, and a
        // scroll position or date of the wrong type as unset.
        store.set("playerCoins", -40);
        store.set("playerNotes", "many");
        store.set("totalGamesPlayed", 1e300);
        store.set("recGameStars", 12);
        store.set("notificationsEnabled", "yes");
        store.set("musicListScrollData", 5);
        store.set("lastWheelSpinDate", "yesterday");
        // Carry's entry is a number where an object belongs. Only that entry is lost and Carry
        // comes back locked, while Scale beside it is kept with its score and stars cut to their
        // caps.
        store.set("songStatuses",
                  R"({"Scale":{"songName":"Scale","bestScore":120000,"stars":9,"unlocked":true},"Carry":7})");
        store.set("itemStatuses", "{not json");
        ASSERT_TRUE(store.save().ok());
    }
    auto& progress = restart(fixture());
    EXPECT_EQ(progress.playerCoins(), 0);
    EXPECT_EQ(progress.playerNotes(), 0);
    EXPECT_EQ(progress.totalGamesPlayed(), std::numeric_limits<int>::max());
    EXPECT_EQ(progress.recGameStars(), 5);
    EXPECT_FALSE(progress.notificationsEnabled());
    EXPECT_TRUE(progress.musicListScrollData().is_null());
    EXPECT_FALSE(progress.lastWheelSpinDate());
    EXPECT_EQ(progress.getSongStatus("Scale", "")->bestScore(), 99999);
    EXPECT_EQ(progress.getSongStatus("Scale", "")->stars(), 5);
    EXPECT_FALSE(progress.getSongStatus("Carry", "")->unlocked);
    EXPECT_FALSE(progress.getItemStatus("double")->unlocked);
}

struct SavedDateCase {
    const char* label;
    nlohmann::json saved;
    std::optional<DateMs> read;
};

// A date is a number from outside: one that no date can hold reads as no date at all.
TEST_F(PersistentDataTest, SavedDatesAreRangeCheckedBeforeTheyAreConverted) {
    // Converting a double beyond the integer's range is undefined in C++, so the range check has
    // to come first. 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds; the
    // largest such integer rounds up to this very double, so comparing with "not greater than"
    // would let it pass. A fraction within range is simply cut off.
    const SavedDateCase cases[] = {
        {"a date", {{"$date", 1766534400000}}, 1766534400000},
        {"a fractional date", {{"$date", 1766534400000.75}}, 1766534400000},
        {"a bare number", 1766534400000, 1766534400000},
        {"far beyond any date", {{"$date", 1.9e27}}, std::nullopt},
        {"far before any date", {{"$date", -1e300}}, std::nullopt},
        {"just past the largest", {{"$date", 9223372036854775808.0}}, std::nullopt},
        {"too large unsigned", {{"$date", 18446744073709551615ULL}}, std::nullopt},
        {"text", {{"$date", "yesterday"}}, std::nullopt},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        {
            // The running launch is ended before the file is edited, so it can't write its own
            // values over the edit. The block then ends the direct access before the next launch
            // opens the file.
            platform::SingletonRegistry::instance().resetAll();
            auto opened = platform::LocalStore::open(dir_ / "AppData.db");
            opened.store->set("lastBonusDate", c.saved);
            opened.store->set("lastWheelSpinDate", c.saved);
            ASSERT_TRUE(opened.store->save().ok());
        }
        auto& progress = restart(fixture());
        EXPECT_EQ(progress.lastBonusDate(), c.read);
        EXPECT_EQ(progress.lastWheelSpinDate(), c.read);
    }
}

struct DeepRecordCase {
    const char* label;
    const char* key;
    bool asText; // the value is JSON inside a saved text, as the status lists are
};

// A record nested far too deep (a scroll position, a status list) once crashed every start or
// was taken as empty and overwritten: it is now set aside like a damaged record, and a new one
// begins.
TEST_F(PersistentDataTest, ARecordNestedTooDeepIsSetAsideAndANewOneBegins) {
    const DeepRecordCase cases[] = {
        {"a scroll position", "musicListScrollData", false},
        {"the song statuses", "songStatuses", true},
        {"the item statuses", "itemStatuses", true},
    };
    // Brackets nested 100000 levels deep: valid JSON, but enough to exhaust the stack of a parser
    // or destructor that recurses once per level.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        platform::SingletonRegistry::instance().resetAll();
        fs::remove_all(dir_);
        loadConfig(fixture());
        // The 77 coins are a marker: reading 0 later shows that a new record began and the old one
        // was not partly kept.
        start().setPlayerCoins(77);
        platform::SingletonRegistry::instance().resetAll();
        {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open((dir_ / "AppData.db").c_str(), &db), SQLITE_OK);
            const std::string inner = "{\"y\":" + deep + "}";
            // As text, dump() quotes and escapes the inner JSON, so the column holds a plain
            // string whose depth shows only when it is parsed a second time. Otherwise the column
            // itself is the deep value. In both cases the test handles only strings and never
            // builds the nested value.
            const std::string value = c.asText ? nlohmann::json(inner).dump() : inner;
            // The backup rows go first, so the next launch has no earlier copy to fall back on.
            // Joining the strings works because neither form contains a single quote.
            const std::string sql =
                "DELETE FROM record_backups; INSERT OR REPLACE INTO record(key, value) VALUES('" +
                std::string(c.key) + "', '" + value + "');";
            ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            // Counts the last statement only, and SQLite leaves out rows removed by a REPLACE, so
            // one written row gives 1 whether or not the key existed.
            ASSERT_EQ(sqlite3_changes(db), 1);
            sqlite3_close(db);
        }
        // Cleared so that the check below sees only failures from the launch on the deep record.
        services_->failures.clear();
        auto& progress = restart(fixture());
        EXPECT_TRUE(progress.storeWasDamaged());
        EXPECT_EQ(progress.playerCoins(), 0);
        EXPECT_TRUE(progress.musicListScrollData().is_null());
        EXPECT_EQ(progress.getAmountOfUnlockedSongs(), 1) << "a new player's record";
        progress.setPlayerCoins(5);
        EXPECT_TRUE(services_->failures.empty());
        int keptAside = 0;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            // rfind with position 0 tests for a prefix. SQLite's -wal and -shm companions may be
            // set aside under the same prefix, so they are left out to count one per database.
            keptAside += name.rfind("AppData.db.damaged-", 0) == 0 &&
                                 name.find("-wal") == std::string::npos &&
                                 name.find("-shm") == std::string::npos
                             ? 1
                             : 0;
        }
        EXPECT_EQ(keptAside, 1);
        platform::SingletonRegistry::instance().resetAll();
        loadConfig(fixture());
        EXPECT_EQ(start().playerCoins(), 5) << "the new record saves";
    }
}

TEST_F(PersistentDataTest, AFailedSaveIsReportedAndTheNextChangeTriesAgain) {
    fs::create_directories(dir_);
    // The unnamed stream closes at the end of the statement, so the file is there before the
    // start. A path beneath a regular file can't be created, which makes opening the store fail.
    std::ofstream(dir_ / "blocked") << "a file where the folder should be";
    PersistentData::Environment environment;
    environment.storeFile = dir_ / "blocked" / "AppData.db";
    auto& progress = start(environment);
    EXPECT_FALSE(progress.storeError().empty());
    // The start has already reported at least one failure, so the later check compares with this
    // count: only an increase shows that earning coins tried to save again.
    const auto failuresAtStart = services_->failures.size();
    EXPECT_GT(failuresAtStart, 0U);
    progress.earnCoins(10);
    EXPECT_EQ(progress.playerCoins(), 10); // the game goes on with the change in memory
    EXPECT_GT(services_->failures.size(), failuresAtStart);
}

TEST_F(PersistentDataTest, SettersReachTheirServices) {
    Json document = fixture();
    document["settings"]["serverBackupEnabled"] = true;
    loadConfig(document);
    auto& progress = start();

    progress.setTotalGamesPlayed(3);
    ASSERT_EQ(services_->scores.size(), 1U);
    EXPECT_EQ(services_->scores[0], std::make_pair(std::string("ios.games"), 3));

    progress.setNotificationsEnabled(false);
    EXPECT_EQ(services_->notifications, std::vector<bool>{false});

    // Notes: a sync only once the balance is 5000 ahead of the downloaded copy.
    services_->backupNotes = 1000;
    // 5999 is 4999 ahead of the copy's 1000, one short of the threshold; 6000 is exactly 5000
    // ahead and syncs.
    progress.setPlayerNotes(5999);
    EXPECT_EQ(services_->syncs, 0);
    progress.setPlayerNotes(6000);
    EXPECT_EQ(services_->syncs, 1);

    // Unlocks: a sync when the copy is not ahead of the local lifetime total.
    services_->backupNotes.reset();
    // With no downloaded copy to compare with, the unlock asks for no sync and the count stays at
    // 1.
    progress.unlockSong("Carry", "piano");
    EXPECT_EQ(services_->syncs, 1);
    progress.earnNotes(2000);
    services_->backupNotes = 2000;
    // Taken after the notes are earned and right before the unlock, so the increase of one belongs
    // to the unlock alone.
    const int before = services_->syncs;
    progress.unlockSong("Video Song", "piano");
    EXPECT_EQ(services_->syncs, before + 1);
}

TEST_F(PersistentDataTest, IgnoringPersistenceStartsFreshAndUnlockAllUnlocksEverything) {
    {
        auto& progress = start();
        progress.earnCoins(99);
    }
    // The steps of restart are written out here because the second launch needs its own
    // environment. It uses the same file, where 99 coins are saved, so a balance of 0 shows the
    // record was not read.
    platform::SingletonRegistry::instance().resetAll();
    loadConfig(fixture());
    PersistentData::Environment environment;
    environment.ignorePersistence = true;
    environment.unlockAllSongs = true;
    auto& progress = start(environment);
    EXPECT_EQ(progress.playerCoins(), 0);
    EXPECT_EQ(progress.getAmountOfUnlockedSongs(), 4);
}

TEST_F(PersistentDataTest, ASecondInstanceIsRefused) {
    (void)start();
    // The instance from start() is still alive, so constructing another directly must throw.
    EXPECT_THROW({ PersistentData second(PersistentData::Environment{}); }, std::logic_error);
}

} // namespace
} // namespace keyrush
