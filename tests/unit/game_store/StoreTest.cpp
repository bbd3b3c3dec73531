/*
 * Checks the store's rules for paid unlocks, free coin videos and the slots between games that
 * show an interstitial or offer notes. Each test starts from a fresh launch made by start(), which
 * loads a document, opens new progress and registers a recording ad network. The network and the
 * store's offer hook append to one shared list, shown, so a test can read what was presented and
 * in which order.
 */
#include "game/sound/Store.hpp"
#include "framework/natives/ads/AdManager.hpp"
#include "game/appdata/AppData.hpp"
#include "game/progress/PersistentData.hpp"
#include "tests/support/GameHarness.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace keyrush {
namespace {

using Json = nlohmann::ordered_json;

// A network whose holdings the test sets, recording what it was asked to show.
class TestNetwork : public halcyon::AdNetworkAdapter {
public:
    // Keeps a reference to the fixture's list, so the ads land beside the notes offers. Showing an
    // ad just records it: no completion is reported back, so no reward follows.
    explicit TestNetwork(std::vector<std::string>& shown)
        : AdNetworkAdapter("Test")
        , shown_(shown) {}
    void showInterstitial() override { shown_.emplace_back("interstitial"); }
    void showRewardedVideo() override { shown_.emplace_back("video"); }

private:
    std::vector<std::string>& shown_;
};

class StoreTest : public testing::GameHarness<> {
protected:
    void SetUp() override { start(fixture()); }

    static Json fixture() {
        std::ifstream in(PROGRESS_FIXTURE);
        return Json::parse(in);
    }

    // A launch with `document` as its configuration and a fresh saved progress.
    void start(const Json& document) {
        // SetUp has already started a frame when a test calls start() again, so the old one is
        // stopped before the folder and the singletons' contents are set up anew.
        stopFrame();
        makeFolder("keyrush-store");
        startFrame(testing::FrameOptions::withoutFrames());
        loadDocument(document);
        openProgress();
        // A new network has no ads ready, so a test that calls start() again must set its flags
        // again.
        network = std::make_shared<TestNetwork>(shown);
        halcyon::AdManager::getInstance().addNetwork(network);
        // The application opens the offer's dialog; the store only asks for it.
        store().offerNotesVideo = [this] {
            shown.emplace_back("notes offer");
        };
    }

    // Fetched on each call, so no test holds a reference from before a restart.
    static Store& store() { return Store::getInstance(); }

    std::shared_ptr<TestNetwork> network;
    std::vector<std::string> shown;
};

TEST_F(StoreTest, StartsFromTheSavedSelectionWithOneFreeVideo) {
    ASSERT_TRUE(store().selectedSong());
    EXPECT_EQ(store().selectedSong()->name, "Scale");
    EXPECT_TRUE(store().selectedSong()->hasTracks());
    EXPECT_EQ(store().videoWatchesAllowed(), 1);
    EXPECT_EQ(store().interstitialCount(), 2);
    EXPECT_TRUE(shown.empty()); // 2 does not run a slot
}

TEST_F(StoreTest, FreeCoinVideosFollowScoresUpToTheLimit) {
    struct Case {
        int limit;
        std::vector<int> scores;
        int expected;
    };
    // The allowance starts at 1 and grows by one for a score above 100. With limit 2, three good
    // scores stop at 2; two scores of exactly 100 leave it at 1, while 101 makes it 2. A limit of
    // 0 holds even the starting video back.
    for (const auto& c :
         {Case{2, {101, 500, 900}, 2}, Case{3, {100, 100}, 1}, Case{3, {101}, 2}, Case{0, {900}, 0}}) {
        Json document = fixture();
        document["settings"]["videoWatchLimitBetweenGames"] = c.limit;
        start(document);
        for (const int score : c.scores) {
            store().countGameForFreeCoins(score);
        }
        EXPECT_EQ(store().videoWatchesAllowed(), c.expected) << "limit " << c.limit;
    }
}

TEST_F(StoreTest, TheFreeCoinsButtonNeedsAVideoAnAllowanceLifetimeCoinsAndNoWheel) {
    auto& progress = PersistentData::getInstance();
    progress.earnCoins(60);
    progress.setPlayerCoins(0);                            // spent: the lifetime total still counts
    EXPECT_FALSE(store().isFreeCoinsButtonEnabled(false)); // no video yet
    network->hasRewardedVideo = true;
    EXPECT_TRUE(store().isFreeCoinsButtonEnabled(false));
    EXPECT_FALSE(store().isFreeCoinsButtonEnabled(true));
    // A video is still ready here, so the used-up allowance alone turns the button off.
    store().setVideoWatchesAllowed(0);
    EXPECT_FALSE(store().isFreeCoinsButtonEnabled(false));

    Json never = fixture();
    never["settings"]["videoWatchLimitBetweenGames"] = 0;
    start(never);
    // Progress is fetched again because start() opened a new one. With coins earned and a video
    // ready, the limit of 0 is what keeps the button off.
    PersistentData::getInstance().earnCoins(500);
    network->hasRewardedVideo = true;
    EXPECT_FALSE(store().isFreeCoinsButtonEnabled(false));
}

TEST_F(StoreTest, PricesInEveryCurrency) {
    auto& progress = PersistentData::getInstance();
    auto& appData = AppData::getInstance();
    const auto piano = *appData.findInstrumentById("piano");
    const auto song = [&](const char* name) {
        return appData.findSongByName(name);
    };

    // Coins: exactly enough pays, the lifetime total stays.
    auto coinSong = song("Scale");
    // Gives the song a coin price for this test, in place of the one in the document.
    coinSong->setPrice({Price(Price::CURRENCY_TYPE_COIN, 50)});
    progress.earnCoins(50);
    EXPECT_EQ(store().unlockSong(*coinSong, piano), Store::UnlockOutcome::Unlocked);
    EXPECT_EQ(progress.playerCoins(), 0);
    EXPECT_EQ(progress.totalPlayerCoins(), 50);
    // The balance is now 0 while the lifetime total is still 50, so this shows that payment looks
    // at the balance. It also shows that a song already unlocked goes through the price check
    // again.
    EXPECT_EQ(store().unlockSong(*coinSong, piano), Store::UnlockOutcome::CannotAfford);

    // Stars: never payable, unlocked by the star sum without spending.
    auto starSong = song("Carry"); // priced 4 stars
    EXPECT_FALSE(Price(Price::CURRENCY_TYPE_STAR, 4).canPurchase(progress));
    EXPECT_EQ(store().unlockSong(*starSong, piano), Store::UnlockOutcome::CannotAfford);
    // Four stars on another song bring the sum from 0 to the 4 that Carry asks for. The sum is
    // still 4 after the unlock, since stars are compared and not spent.
    progress.setSongStatus(500, 4, "Scale", "piano");
    EXPECT_EQ(store().unlockSong(*starSong, piano), Store::UnlockOutcome::Unlocked);
    EXPECT_TRUE(progress.getSongStatus("Carry", "piano")->unlocked);
    EXPECT_EQ(progress.getAmountOfUnlockedStars(), 4);

    // Videos: only with a video ready, counted towards the song's record.
    auto videoSong = song("Video Song");
    EXPECT_FALSE(Price(Price::CURRENCY_TYPE_VIDEO, 3).canPurchase(progress));
    EXPECT_EQ(store().unlockSong(*videoSong, piano), Store::UnlockOutcome::CannotAfford);
    network->hasRewardedVideo = true;
    EXPECT_TRUE(Price(Price::CURRENCY_TYPE_VIDEO, 3).canPurchase(progress));
    // The outcome is an offer, not an unlock: the video has been requested but not watched. The
    // store remembers the song's video record as its target, so the reward can be counted there.
    EXPECT_EQ(store().unlockSong(*videoSong, piano), Store::UnlockOutcome::VideoOffered);
    EXPECT_EQ(halcyon::AdManager::getInstance().videoAdLocation,
              std::optional<std::string>("adLocationItem"));
    EXPECT_EQ(store().targetVideoCurrencyStatus, progress.getVideoCurrencyStatus("Video Song"));
    // The list holds this one video, so none of the unlocks before it presented an ad.
    EXPECT_EQ(shown, std::vector<std::string>{"video"});

    // Bonus: only the wheel and gifts.
    EXPECT_EQ(store().unlockSong(*song("Bonus Song"), piano), Store::UnlockOutcome::NotForSale);
}

TEST_F(StoreTest, InterstitialsAndTheNotesOfferTakeTurnsEveryThirdCountedGame) {
    network->hasRewardedVideo = true;
    network->hasInterstitial = true;
    store().gameScore = 80;
    std::vector<std::string> slots;
    for (int counted = 1; counted <= 11; ++counted) {
        shown.clear();
        // Setting the count is what runs a slot, once it reaches 0, and the count then returns to
        // 3. From the starting 2, the first game gives 1 and the second 0, so slots fall on games
        // 2, 5, 8 and 11.
        store().setInterstitialCount(store().interstitialCount() - 1);
        // Compares the whole list, so an offer followed by an ad in the same slot would be
        // labelled differently and fail the check below.
        if (shown == std::vector<std::string>{"notes offer"}) {
            slots.push_back(std::to_string(counted) + ":notes");
        } else if (!shown.empty()) {
            slots.push_back(std::to_string(counted) + ":" + shown.front());
        }
    }
    EXPECT_EQ(slots, (std::vector<std::string>{"2:interstitial", "5:notes", "8:interstitial", "11:notes"}));
}

TEST_F(StoreTest, WithoutAVideoTheNotesOfferBecomesAnInterstitial) {
    network->hasInterstitial = true;
    store().gameScore = 80;
    // Makes it the offer's turn while the network has no rewarded video, which the offer depends
    // on.
    store().shouldDisplayNotesPromo = true;
    store().setInterstitialCount(0);
    EXPECT_EQ(shown, std::vector<std::string>{"interstitial"}); // and no notes offer
    EXPECT_EQ(store().interstitialCount(), 3);
    // The turn is used up although an interstitial took its place, so the offer does not stay
    // pending for the next slot.
    EXPECT_FALSE(store().shouldDisplayNotesPromo);
}

} // namespace
} // namespace keyrush
