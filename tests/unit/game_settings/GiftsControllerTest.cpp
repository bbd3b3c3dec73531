/*
 * Fetches the operator's gift list from a real server through GiftsController, or hands the
 * controller a response body directly, and checks what the progress gains. Each SetUp starts a new
 * store file, while the server is built on the same temporary directory. A gift for another device
 * is passed over and an id equal to the last one granted is refused, so the tests steer the
 * outcome through device ids and lastGiftId. The controller reports through two callbacks, whose
 * text ends up in success_ or error_.
 */
#include "game/settings/GiftsController.hpp"
#include "game/appdata/AppData.hpp"
#include "game/config/Singletons.hpp"
#include "game/progress/PersistentData.hpp"
#include "platform/net/HttpClient.hpp"
#include "tests/server/ServerTestSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <unistd.h>

namespace keyrush {
namespace {

namespace fs = std::filesystem;
using keyrush::server::Gift;
using keyrush::server::testing::RunningServer;
using keyrush::server::testing::StorageKind;
using keyrush::server::testing::TempDir;

// The operator's gift list on the real server, fetched and granted on a fresh progress.
class GiftsControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Singletons::resetAllForTests();
        // The old server must be gone before the new one is built on the same directory; assigning
        // over it would create the new one first. It matters when a test calls SetUp again.
        server_.reset();
        server_ = std::make_unique<RunningServer>(
            keyrush::server::testing::testSettings(StorageKind::Sqlite, dir_));
        std::ifstream in(SETTINGS_FIXTURE);
        auto document = nlohmann::ordered_json::parse(in);
        // Points the catalogue at this test's server, so a controller without an explicit url
        // fetches from there.
        document["giftsUrl"] = "http://127.0.0.1:" + std::to_string(server_->port()) + "/gifts.json";
        ASSERT_TRUE(AppData::getInstance().loadDocument(document).ok());
        PersistentData::Environment environment;
        // launches_ numbers the store files, AppData0.db, then AppData1.db, so a second SetUp in
        // one test does not read the progress saved by the first.
        environment.storeFile = dir_.path() / ("AppData" + std::to_string(launches_++) + ".db");
        environment.random01 = [] {
            return 0.5;
        };
        environment.services = std::make_shared<ProgressServices>();
        PersistentData::setEnvironment(environment);
        device_ = PersistentData::getInstance().deviceId();
    }
    void TearDown() override { Singletons::resetAllForTests(); }

    // A gift that names no device is addressed to this one; the returned gift carries the id the
    // server gave it.
    Gift grant(Gift gift) {
        gift.deviceId = gift.deviceId.empty() ? device_ : gift.deviceId;
        return server_->storage().grant(gift);
    }
    // Fetches the list and waits (bounded) for the outcome.
    void fetch(const std::string& url = {}) {
        success_.reset();
        error_.reset();
        // The controller is local, so this method should not return while a load is running; the
        // loop below steps the client until the load ends, for at most 400 rounds.
        GiftsController gifts(&http_);
        if (!url.empty()) {
            gifts.url = url;
        }
        gifts.setCallbacks([this](const std::string& m) { success_ = m; },
                           [this](const std::string& m) { error_ = m; });
        gifts.load();
        for (int i = 0; i < 400 && gifts.isLoading(); ++i) {
            http_.wait(20);
            http_.step();
        }
        ASSERT_FALSE(gifts.isLoading()) << "the gift list never answered";
    }
    // Counts the songs still locked whose price on the first instrument is in the given currency.
    // A song with no price there is not counted. Tests compare the count before and after a gift
    // to see which kinds of song it touched.
    [[nodiscard]] static int lockedWith(int currency) {
        int locked = 0;
        const auto& appData = AppData::getInstance();
        for (const auto& status : PersistentData::getInstance().getArrayfiedSongStatuses()) {
            const auto price =
                appData.findSongByName(status->songName)->getPrice(appData.instruments.front());
            locked += !status->unlocked && price && price->currency == currency ? 1 : 0;
        }
        return locked;
    }
    [[nodiscard]] static std::string colored(int count) {
        return "<font color='#FF6F61'>" + std::to_string(count) + "</font>";
    }

    TempDir dir_;
    std::unique_ptr<RunningServer> server_;
    platform::HttpClient http_;
    std::string device_;
    int launches_ = 0; // every launch of the fixture starts a fresh progress
    std::optional<std::string> success_;
    std::optional<std::string> error_;
};

TEST_F(GiftsControllerTest, DeviceIdIsSevenDigits) {
    ASSERT_EQ(device_.size(), 7u);
    EXPECT_TRUE(std::all_of(device_.begin(), device_.end(), ::isdigit)) << device_;
}

TEST_F(GiftsControllerTest, CoinsAndNotesAreGrantedOnceWithTheirCounts) {
    auto& progress = PersistentData::getInstance();
    Gift gift;
    gift.coins = 500;
    gift.notes = 80;
    const auto granted = grant(gift);
    fetch();
    ASSERT_TRUE(success_) << error_.value_or("");
    EXPECT_EQ(*success_, "You have received: \n" + colored(500) + " coins\n" + colored(80) + " notes");
    EXPECT_EQ(progress.playerCoins(), 500);
    EXPECT_EQ(progress.playerNotes(), 80);
    EXPECT_EQ(progress.totalPlayerNotes(), 80);
    EXPECT_EQ(progress.lastGiftId(), granted.id);

    fetch(); // the same list again: its id is the last one granted
    EXPECT_EQ(error_, "No data available!");
    EXPECT_EQ(progress.playerCoins(), 500) << "granted once only";
}

TEST_F(GiftsControllerTest, OnlyStarSongsUnlocksEveryLockedStarSongWithTheirCount) {
    auto& progress = PersistentData::getInstance();
    const int stars = lockedWith(Price::CURRENCY_TYPE_STAR);
    const int videos = lockedWith(Price::CURRENCY_TYPE_VIDEO);
    const int bonus = lockedWith(Price::CURRENCY_TYPE_BONUS);
    ASSERT_EQ(stars, 2);
    ASSERT_GT(videos, 0);
    // With 4 as the last id granted, only the fifth gift is new, so success also shows that the
    // list offers the newest one.
    progress.setLastGiftId(4);
    Gift gift;
    gift.unlockStarSongs = true;
    for (int i = 0; i < 5; ++i) {
        (void)grant(gift); // ids 1 to 5: the list holds the newest
    }
    fetch();
    ASSERT_TRUE(success_) << error_.value_or("");
    EXPECT_EQ(*success_, "You have received: \n" + colored(2) + " songs");
    EXPECT_EQ(lockedWith(Price::CURRENCY_TYPE_STAR), 0);
    EXPECT_EQ(lockedWith(Price::CURRENCY_TYPE_VIDEO), videos);
    EXPECT_EQ(lockedWith(Price::CURRENCY_TYPE_BONUS), bonus);
    EXPECT_EQ(progress.playerCoins(), 0);
    EXPECT_EQ(progress.lastGiftId(), 5);
}

TEST_F(GiftsControllerTest, EachUnlockFlagUnlocksItsKind) {
    struct Case {
        const char* label;
        void (*set)(Gift&);
        // The value -1 matches neither check below, for the flag that unlocks no song.
        int currency; // the currency left with no locked song; 0 for all
        std::string message;
        bool songPlayer;
    };
    const Case cases[] = {
        {"video songs", [](Gift& g) { g.unlockVideoSongs = true; }, Price::CURRENCY_TYPE_VIDEO,
         "\n<font color='#FF6F61'>1</font> songs", false},
        {"bonus songs", [](Gift& g) { g.unlockBonusSongs = true; }, Price::CURRENCY_TYPE_BONUS,
         "\n<font color='#FF6F61'>1</font> songs", false},
        {"all songs (every locked one, whatever its price)", [](Gift& g) { g.unlockAllSongs = true; }, 0, "",
         false},
        {"song player only", [](Gift& g) { g.unlockSongPlayer = true; }, -1, "", true},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh progress, since unlocked songs would stay unlocked for the next
        // one. The fixture's own methods are called for that, and progress is fetched again
        // afterwards because the reset invalidates the earlier reference.
        TearDown();
        SetUp();
        auto& progress = PersistentData::getInstance();
        // Counted before the grant, as the all-songs message names this number and the table
        // cannot know it.
        const int locked = static_cast<int>(progress.getArrayfiedSongStatuses().size()) -
                           progress.getAmountOfUnlockedSongs();
        ASSERT_GE(locked, 3);
        Gift gift;
        c.set(gift);
        (void)grant(gift);
        fetch();
        ASSERT_TRUE(success_) << c.label << ": " << error_.value_or("");
        const std::string message = c.currency == 0 ? "\n" + colored(locked) + " songs" : c.message;
        EXPECT_EQ(*success_, "You have received: " + message) << c.label;
        if (c.currency > 0) {
            EXPECT_EQ(lockedWith(c.currency), 0) << c.label;
        }
        if (c.currency == 0) {
            EXPECT_EQ(progress.getAmountOfUnlockedSongs(),
                      static_cast<int>(progress.getArrayfiedSongStatuses().size()))
                << c.label;
        }
        // Checked for each case, so the song flags, the one for all songs included, are shown to
        // leave the song player locked.
        EXPECT_EQ(progress.getItemStatus("songPlayer")->unlocked, c.songPlayer) << c.label;
    }
}

TEST_F(GiftsControllerTest, RefusalsChangeNothing) {
    auto& progress = PersistentData::getInstance();
    Gift other;
    // Picks an id that cannot be this device's: own id 1111111 gives 2222222, any other gives
    // 1111111.
    other.deviceId = device_ == "1111111" ? "2222222" : "1111111";
    other.coins = 900;
    (void)grant(other);
    fetch();
    EXPECT_EQ(error_, "No data available!") << "an entry for another device only";

    Gift mine;
    mine.coins = 10;
    const auto granted = grant(mine);
    // Marks the gift as granted already without fetching it, so only the id comparison can refuse
    // it.
    progress.setLastGiftId(static_cast<int>(granted.id));
    fetch();
    EXPECT_EQ(error_, "No data available!") << "an id equal to the last one";
    EXPECT_EQ(progress.playerCoins(), 0);
    EXPECT_FALSE(success_);
}

// A missing page and a port with no listener end in the same message for the player. None of the
// cases moves lastGiftId, which stays 0 on a new progress.
TEST_F(GiftsControllerTest, AListThatCannotBeReadCountsAsUnreachable) {
    const std::string base = "http://127.0.0.1:" + std::to_string(server_->port());
    struct Case {
        const char* label;
        std::string url;
    };
    const Case cases[] = {
        {"not JSON (the catalogue's archive is absent: a 404)", base + "/metadata.zip"},
        {"JSON but not an object (the date answer is an object, so a missing page)", base + "/nothing-here"},
        {"nothing listening", "http://127.0.0.1:1/gifts.json"},
    };
    for (const auto& c : cases) {
        fetch(c.url);
        EXPECT_EQ(error_, "Couldn't connect to server!") << c.label;
        EXPECT_FALSE(success_) << c.label;
    }
    EXPECT_EQ(PersistentData::getInstance().lastGiftId(), 0);
}

// Passes made-up answers straight to onList, with success and status 200, so that only the body
// decides. Text that is not a JSON object is treated like a failed connection; an object whose
// entry for this device is unusable counts as having no gift.
TEST_F(GiftsControllerTest, ABodyThatIsNotAGiftListIsUnreachable) {
    auto& progress = PersistentData::getInstance();
    struct Case {
        const char* label;
        std::string body;
        const char* error;
    };
    const Case cases[] = {
        {"HTML", "<html>down for maintenance</html>", "Couldn't connect to server!"},
        {"an array", "[1,2,3]", "Couldn't connect to server!"},
        {"nested too deep", std::string(5000, '[') + std::string(5000, ']'), "Couldn't connect to server!"},
        {"an entry without an id", "{\"" + device_ + "\":{\"coins\":5}}", "No data available!"},
        {"an entry with a text id", "{\"" + device_ + "\":{\"id\":\"9\",\"coins\":5}}", "No data available!"},
        {"an entry that is not an object", "{\"" + device_ + "\":7}", "No data available!"},
    };
    for (const auto& c : cases) {
        success_.reset();
        error_.reset();
        GiftsController gifts(&http_);
        gifts.setCallbacks([this](const std::string& m) { success_ = m; },
                           [this](const std::string& m) { error_ = m; });
        platform::HttpResult result;
        result.outcome = platform::HttpResult::Outcome::Success;
        result.status = 200;
        result.body = c.body;
        gifts.onList(result);
        EXPECT_EQ(error_, c.error) << c.label;
    }
    // Two of the entries carry 5 coins, so a balance of 0 shows that an entry without a proper id
    // grants nothing.
    EXPECT_EQ(progress.playerCoins(), 0);
}

// Balances stop at the largest int. From 100 coins a gift of 2147483547 gives exactly 2147483647,
// while the total would be 300 + 2147483547 = 2147483847 and is held at 2147483647. An amount
// outside the int range, such as 1e15, fills the balance as well.
TEST_F(GiftsControllerTest, AHugeGiftFillsTheBalancesWithoutWrappingThem) {
    constexpr int most = std::numeric_limits<int>::max();
    struct Case {
        const char* label;
        std::string gift; // this device's entry, without its id
        int coins;
        int totalCoins;
        int notes;
        int totalNotes;
    };
    // Every case starts from 100 coins of 300 earned and 40 notes of 90 earned.
    const Case cases[] = {
        {"the largest coins", "\"coins\":2147483647", most, most, 40, 90},
        {"the largest notes", "\"notes\":2147483647", 100, 300, most, most},
        {"beyond what an int holds", "\"coins\":1e15,\"notes\":99999999999", most, most, most, most},
        {"just below the top", "\"coins\":2147483547", 2147483647, most, 40, 90},
    };
    // The cases share one progress, so each gift needs a new id; a repeated one would be refused
    // as already granted.
    int giftId = 0;
    for (const auto& c : cases) {
        auto& progress = PersistentData::getInstance();
        // Starts from the full current record and overwrites four balances, so each case begins at
        // the same numbers whatever the previous one left.
        nlohmann::json record = progress.record();
        record["playerCoins"] = 100;
        record["totalPlayerCoins"] = 300;
        record["playerNotes"] = 40;
        record["totalPlayerNotes"] = 90;
        progress.loadGameState(record, true);
        success_.reset();
        error_.reset();
        GiftsController gifts(&http_);
        gifts.setCallbacks([this](const std::string& m) { success_ = m; },
                           [this](const std::string& m) { error_ = m; });
        platform::HttpResult result;
        result.outcome = platform::HttpResult::Outcome::Success;
        result.status = 200;
        result.body = "{\"" + device_ + "\":{\"id\":" + std::to_string(++giftId) + "," + c.gift + "}}";
        gifts.onList(result);
        ASSERT_TRUE(success_) << c.label << ": " << error_.value_or("");
        EXPECT_EQ(progress.playerCoins(), c.coins) << c.label;
        EXPECT_EQ(progress.totalPlayerCoins(), c.totalCoins) << c.label;
        EXPECT_EQ(progress.playerNotes(), c.notes) << c.label;
        EXPECT_EQ(progress.totalPlayerNotes(), c.totalNotes) << c.label;
        EXPECT_EQ(progress.lastGiftId(), giftId) << c.label;
    }
}

} // namespace
} // namespace keyrush
