/*
 * Checks what a rewarded video gives the player, by calling onShow, onFinish and onCancel on
 * VideoRewards directly. Free coins and the extra spin are granted in onShow and announced in
 * onFinish, so the prize does not hang on its message; onCancel pays nothing. The screens are
 * replaced by callbacks that write their names to one list, whose content and order the tests
 * compare, while payments are read back from the player's record and the Store.
 */
#include "game/rewards/VideoRewards.hpp"

#include "framework/display/dialogs/AlertDialog.hpp"
#include "framework/display/dialogs/BonusFeedbackWindow.hpp"
#include "game/config/AdLocations.hpp"
#include "game/sound/Store.hpp"
#include "platform/display/TextLabel.hpp"
#include "tests/unit/game_menus/MenuHarness.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keyrush {
namespace {

class VideoRewardsTest : public testing::MenuHarness {
protected:
    // The callbacks reach calls through this, and calls is declared below and so constructed
    // later. They may be stored while rewards is being built, but not run.
    VideoRewards rewards{VideoRewards::Screens{
        .reviveGame = [this] { calls.emplace_back("revive"); },
        .loseGame = [this] { calls.emplace_back("lose"); },
        .reopenWheel = [this] { calls.emplace_back("wheel"); },
        .hideExtraSpin = [this] { calls.emplace_back("hideExtraSpin"); },
        .refreshLists = [this] { calls.emplace_back("refresh"); },
    }};

    // The newest alert's title and message as shown (in capitals).
    [[nodiscard]] static std::pair<std::string, std::string> lastAlert() {
        std::shared_ptr<halcyon::AlertDialog> last;
        // Keeps the last match, which is the newest as long as components are added at the end.
        // The cast also accepts classes derived from AlertDialog.
        for (const auto& c : halcyon::StageUIController::getInstance().components()) {
            if (auto alert = std::dynamic_pointer_cast<halcyon::AlertDialog>(c)) {
                last = alert;
            }
        }
        // An empty pair cannot equal the text expected of an alert, so a missing alert fails the
        // comparison.
        if (!last) {
            return {};
        }
        return {last->_txtTitle->text(), last->_txtMessage->text()};
    }
    // Puts expected text, markup included, into the capitals the dialogs show, so that the tests
    // can state it in normal case.
    static std::string shown(const std::string& text) { return halcyon::AlertDialog::toUpper(text); }

    std::vector<std::string> calls;
};

TEST_F(VideoRewardsTest, ASongPricedAtTwoVideosTellsWhatIsLeftThenUnlocks) {
    auto& store = Store::getInstance();
    // The ITEM location does not tell which song the video is for. The Store's target does, so it
    // has to be set before the video.
    store.targetVideoCurrencyStatus = progress().getVideoCurrencyStatus("Jingle Bells");
    ASSERT_NE(store.targetVideoCurrencyStatus, nullptr);
    ASSERT_FALSE(progress().getSongStatus("Jingle Bells", "")->unlocked);

    rewards.onShow(AdLocations::ITEM);
    rewards.onFinish(AdLocations::ITEM);
    EXPECT_EQ(lastAlert(),
              std::pair(shown("YAY!"), shown("Only <font color='#F5B700'>1</font> more video(s) to "
                                             "unlock this song!")));
    EXPECT_FALSE(progress().getSongStatus("Jingle Bells", "")->unlocked);
    // The price is two videos: one watched leaves the one named in the message, and the song stays
    // locked.
    EXPECT_EQ(progress().getVideoCurrencyStatus("Jingle Bells")->videosWatched, 1);

    rewards.onShow(AdLocations::ITEM);
    rewards.onFinish(AdLocations::ITEM);
    EXPECT_EQ(lastAlert(),
              std::pair(shown("YAY!"),
                        shown("You've just unlocked a <font color='#F5B700'>new song</font> for free!")));
    EXPECT_TRUE(progress().getSongStatus("Jingle Bells", "")->unlocked);
    EXPECT_EQ(countComponents<halcyon::AlertDialog>(), 2U) << "each alert added beside the other";
    EXPECT_EQ(calls, (std::vector<std::string>{"refresh", "refresh"}));
}

TEST_F(VideoRewardsTest, FreeCoinsArePaidWhenTheVideoHasEarnedThemEvenIfItsMessageNeverShows) {
    auto& store = Store::getInstance();
    store.setVideoWatchesAllowed(2);
    const int coins = progress().playerCoins();
    rewards.onShow(AdLocations::FREE_BUTTON);
    // The coins are paid and the allowance goes from 2 to 1 already here, before a message
    // appears.
    EXPECT_EQ(progress().playerCoins(), coins + 25);
    EXPECT_EQ(store.videoWatchesAllowed(), 1);
    EXPECT_EQ(countComponents<halcyon::AlertDialog>(), 0U);

    rewards.onFinish(AdLocations::FREE_BUTTON);
    ASSERT_EQ(countComponents<halcyon::BonusFeedbackWindow>(), 1U);
    EXPECT_EQ(lastAlert(),
              std::pair(shown("Free Coins"),
                        shown("Yay! You've just got <font color='#F5B700'>25</font> free coins!")));
    EXPECT_EQ(progress().playerCoins(), coins + 25) << "paid once";
}

TEST_F(VideoRewardsTest, TheWheelVideoGrantsAnExtraSpinAtOnce) {
    // A date is put on record so that its removal can be seen; with it gone, the wheel opens as if
    // never spun.
    progress().setLastWheelSpinDate(1798106430000LL);
    rewards.onShow(AdLocations::BONUS_WHEEL);
    EXPECT_FALSE(progress().lastWheelSpinDate().has_value());
    EXPECT_TRUE(progress().isCurrentSpinExtra());
    EXPECT_EQ(calls, std::vector<std::string>{"wheel"});
    rewards.onFinish(AdLocations::BONUS_WHEEL);
    EXPECT_EQ(lastAlert(), std::pair(shown("YAY!"), shown("You've just got an\nextra spin!")));
}

TEST_F(VideoRewardsTest, EachLocationPaysItsOwnPrizeOnceAndTellsIt) {
    struct Case {
        const char* location;
        int coins;
        int notes;
        std::vector<std::string> calls;
        const char* title;
        const char* message;
    };
    // The list gathers the callbacks of both events, so order is part of the check: revive has to
    // come before refresh.
    const std::vector<Case> cases{
        {AdLocations::GAME, 0, 0, {"revive", "refresh"}, "YAY!", "You've just got an\nextra life!"},
        {AdLocations::GAME_OVER_NOTES,
         0,
         15,
         {"refresh"},
         "Bonus Notes",
         "Yay! You've just got <font color='#F5B700'>15</font>\nfree notes!"},
    };
    for (const auto& c : cases) {
        calls.clear();
        const int coins = progress().playerCoins();
        const int notes = progress().playerNotes();
        rewards.onShow(c.location);
        rewards.onFinish(c.location);
        EXPECT_EQ(progress().playerCoins() - coins, c.coins) << c.location;
        EXPECT_EQ(progress().playerNotes() - notes, c.notes) << c.location;
        EXPECT_EQ(calls, c.calls) << c.location;
        // Alerts of earlier passes may still be among the components, which is why the newest is
        // read.
        EXPECT_EQ(lastAlert(), std::pair(shown(c.title), shown(c.message))) << c.location;
    }
}

TEST_F(VideoRewardsTest, ACancelledVideoPaysNothing) {
    struct Case {
        const char* location;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases{
        {AdLocations::GAME, {"lose", "refresh"}},
        {AdLocations::FREE_BUTTON, {"refresh"}},
        {AdLocations::BONUS_WHEEL, {"hideExtraSpin", "refresh"}},
        {AdLocations::ITEM, {"refresh"}},
        {AdLocations::GAME_OVER_NOTES, {"refresh"}},
    };
    // Gives the cancelled videos something to change: a target song with 0 videos watched and an
    // allowance of 2, both compared after the loop.
    Store::getInstance().targetVideoCurrencyStatus = progress().getVideoCurrencyStatus("Jingle Bells");
    Store::getInstance().setVideoWatchesAllowed(2);
    for (const auto& c : cases) {
        calls.clear();
        const int coins = progress().playerCoins();
        const int notes = progress().playerNotes();
        rewards.onCancel(c.location);
        EXPECT_EQ(calls, c.calls) << c.location;
        EXPECT_EQ(progress().playerCoins(), coins) << c.location;
        EXPECT_EQ(progress().playerNotes(), notes) << c.location;
    }
    EXPECT_EQ(progress().getVideoCurrencyStatus("Jingle Bells")->videosWatched, 0);
    EXPECT_EQ(Store::getInstance().videoWatchesAllowed(), 2);
    EXPECT_FALSE(progress().isCurrentSpinExtra());
    EXPECT_EQ(countComponents<halcyon::AlertDialog>(), 0U);
}

} // namespace
} // namespace keyrush
