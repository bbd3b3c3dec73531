/*
 * Drives the bonus wheel screen as a player would, on a held server date and a queue of scripted
 * random draws, and checks what is shown, played and paid. The date, the player's record and the
 * draws are set before the screen is opened, because it opens straight into Ready, Waiting or
 * NoConnection. A tap on the disc then starts a spin, and running time forward takes the screen
 * through Spinning to Paid. Passes of a table test share one record, so each puts back what it
 * depends on and measures coins and notes as differences.
 */
#include "game/bonus/BonusScreen.hpp"

#include "framework/display/dialogs/TwoWayChoiceDialog.hpp"
#include "framework/tweens/Animations.hpp"
#include "game/bonus/BonusInfoBox.hpp"
#include "game/bonus/BonusItem.hpp"
#include "game/bonus/BonusWheel.hpp"
#include "game/config/AdLocations.hpp"
#include "game/config/UISounds.hpp"
#include "platform/display/Container.hpp"
#include "platform/display/TextLabel.hpp"
#include "tests/unit/game_bonus/BonusHarness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace keyrush {
namespace {

using State = BonusScreen::State;

class BonusScreenTest : public testing::BonusHarness {
protected:
    // Taps the disc and lets the spin run until the prize is paid and the disc rests.
    void spinToRest(const std::shared_ptr<BonusScreen>& screen) {
        tap(screen->wheel->wheel);
        seconds(7.0);
    }
};

// A missing date outweighs the record: a player who never spun is Ready when a date is held and
// NoConnection when none is. The wheel is dimmed to 0.4 in the states that take no spin.
TEST_F(BonusScreenTest, StatesFollowTheTrustedDate) {
    struct Case {
        const char* label;
        bool dateHeld;
        std::optional<std::int64_t> lastSpinAgo;
        State state;
        int frame;
        double wheelAlpha;
        double boxAlpha;
        const char* message; // empty: not checked
    };
    const std::vector<Case> cases{
        {"no date: no connection", false, std::nullopt, State::NoConnection,
         BonusInfoBox::FRAME_TIMER_WITH_MESSAGE, 0.4, 0.8, "NO CONNECTION!"},
        {"never spun", true, std::nullopt, State::Ready, BonusInfoBox::FRAME_HOW_TO, 1.0, 1.0, ""},
        {"spun four hours ago", true, 4 * kHour, State::Ready, BonusInfoBox::FRAME_HOW_TO, 1.0, 1.0, ""},
        {"spun an hour ago", true, kHour, State::Waiting, BonusInfoBox::FRAME_TIMER, 0.4, 1.0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // ServerDate is one instance shared by the passes; without the reset a date held for one
        // row would still be there for the next.
        halcyon::ServerDate::getInstance().reset();
        if (c.dateHeld) {
            holdDate(kNow);
        }
        // An empty lastSpinAgo clears the record, which is how a player who never spun looks.
        // Otherwise the age, in milliseconds, is taken off kNow.
        progress().setLastWheelSpinDate(c.lastSpinAgo ? std::optional(kNow - *c.lastSpinAgo) : std::nullopt);
        const auto screen = openWheel();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->state(), c.state);
        EXPECT_EQ(screen->infoBox->frame(), c.frame);
        EXPECT_DOUBLE_EQ(screen->wheel->alpha(), c.wheelAlpha);
        EXPECT_DOUBLE_EQ(screen->infoBox->alpha(), c.boxAlpha);
        if (*c.message != '\0') {
            EXPECT_EQ(screen->infoBox->message->text(), c.message);
        }
        EXPECT_EQ(screen->canSpin, c.state == State::Ready);
        EXPECT_EQ(screen->bottomBar->targetTab, screen->bottomBar->bonusButton);
        // A tap on the disc spins it only when it is ready.
        tap(screen->wheel->wheel);
        EXPECT_EQ(screen->wheel->spinning(), c.state == State::Ready);
        seconds(7.0);
    }
}

TEST_F(BonusScreenTest, TheCountdownRunsToTheNextSpinThenTheWheelIsReady) {
    holdDate(kNow);
    // Four hours between spins; two hours, fifty-nine minutes and fifty seconds to go.
    progress().setLastWheelSpinDate(kNow - 10000);
    auto screen = openWheel();
    ASSERT_EQ(screen->state(), State::Waiting);
    const std::string shown = screen->infoBox->message->text();
    // Ten of the 14400 seconds between spins are gone, which leaves 03:59:50. One second less
    // passes too, since opening the screen takes a moment off the count.
    EXPECT_TRUE(shown == "03:59:49" || shown == "03:59:50") << shown;
    // Near the end: a screen entered two seconds before the wheel is due counts down, then
    // asks for the date again (Loading) and is ready.
    progress().setLastWheelSpinDate(kNow - 4 * kHour + 2000);
    // A new screen is opened so that it counts from the changed record. Two seconds remain, and
    // running 2.5 leaves half a second for the new date.
    screen = openWheel();
    ASSERT_EQ(screen->state(), State::Waiting);
    seconds(2.5);
    EXPECT_EQ(screen->state(), State::Ready);
    EXPECT_EQ(screen->infoBox->frame(), BonusInfoBox::FRAME_HOW_TO);
}

// Follows a spin from tap to rest for a coins, a notes and a song prize. The checks are tied to
// moments: right after the tap, just before and after payment, and at rest.
TEST_F(BonusScreenTest, ASpinLocksNavigationRestsOnItsOptionAndPaysIt) {
    struct Case {
        const char* label;
        int totalSpins;
        std::vector<double> draws; // the wheel's song draws, then the spin's
        int index;
        WheelOption::Kind kind;
        int coins;
        int notes;
        const char* message;
    };
    // A draw r picks the index r * 7, rounded: 3/7 gives 3, 0.99 gives 6.93 and so 7, 0.5 gives
    // 3.5 and so 4. With no spin on record there is no song draw, so the single draw is the
    // spin's. With one spin on record, the first 0.5 turns index 4 into the song and the second
    // stops the wheel there.
    const std::vector<Case> cases{
        {"coins",
         0,
         {3.0 / 7.0},
         3,
         WheelOption::Kind::Coins,
         100,
         0,
         "YOU'VE JUST UNLOCKED A NEW PRIZE: 100 COINS!"},
        {"notes at half weight",
         0,
         {0.99},
         7,
         WheelOption::Kind::Notes,
         0,
         9000,
         "YOU'VE JUST UNLOCKED A NEW PRIZE: 9000 NOTES!"},
        {"the bonus song", 1, {0.5, 0.5}, 4, WheelOption::Kind::Song, 0, 0, "YOU'VE UNLOCKED: AMAZING GRACE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        holdDate(kNow);
        // The pass before has just recorded a spin; left in place, it would open this wheel in
        // Waiting and the tap would start nothing.
        progress().setLastWheelSpinDate(std::nullopt);
        progress().setTotalWheelSpins(c.totalSpins);
        game->draws.assign(c.draws.begin(), c.draws.end());
        game->paid.clear();
        sounds->played.clear();
        // Prizes of earlier passes stay in the balance, so only the differences from here are
        // compared.
        const int coins = progress().playerCoins();
        const int notes = progress().playerNotes();
        auto screen = openWheel();
        ASSERT_EQ(screen->state(), State::Ready);
        const double boxY = screen->infoBox->y();

        tap(screen->wheel->wheel);
        EXPECT_EQ(screen->state(), State::Spinning);
        EXPECT_EQ(screen->randOption, c.index);
        EXPECT_TRUE(screen->bottomBar->navigationLocked());
        EXPECT_EQ(sounds->count(UISounds::WHEEL), 1);
        EXPECT_EQ(sounds->count(UISounds::BUTTON_CLICK), 1);
        seconds(0.5);
        EXPECT_DOUBLE_EQ(screen->infoBox->y(), boxY + 500.0) << "the box slid away";
        // Tabs take no taps while the wheel turns.
        tap(screen->bottomBar->homeButton);
        frames(60);
        EXPECT_EQ(halcyon::NavigationController::getInstance().currentScreen(), screen);

        const double duration = WHEEL_OPTION_TABLE.at(static_cast<std::size_t>(c.index)).rotation;
        // Brings the spin to 0.6 s before rest: payment is due 0.5 s before rest, about 1.5 s have
        // already run (0.5 s and 60 frames), and 0.1 s is margin. The next 0.2 s cross the moment
        // of payment, and a further second carries the disc past rest.
        seconds(duration - 0.5 - 1.5 - 0.1);
        EXPECT_TRUE(game->paid.empty()) << "not yet";
        seconds(0.2);
        ASSERT_EQ(game->paid.size(), 1U) << "paid half a second before rest";
        EXPECT_TRUE(screen->wheel->spinning());
        EXPECT_EQ(screen->state(), State::Paid);
        seconds(1.0);
        EXPECT_FALSE(screen->wheel->spinning());
        EXPECT_LT(std::abs(WheelMotion::optionOffsetFromPointer(c.index, screen->wheel->wheel->rotation())),
                  22.5);

        EXPECT_EQ(game->paid.front().kind, c.kind);
        EXPECT_EQ(progress().playerCoins() - coins, c.coins);
        EXPECT_EQ(progress().playerNotes() - notes, c.notes);
        EXPECT_EQ(screen->infoBox->frame(), BonusInfoBox::FRAME_REWARD);
        EXPECT_EQ(screen->infoBox->message->text(), c.message);
        EXPECT_EQ(screen->infoBox->icon->frame(),
                  screen->wheel->optionData.at(static_cast<std::size_t>(c.index)).pictureFrame());
        EXPECT_EQ(screen->infoBox->icon->label->text(), "");
        EXPECT_DOUBLE_EQ(screen->infoBox->y(), boxY) << "the box came back";
        EXPECT_DOUBLE_EQ(screen->infoBox->message->style().size,
                         c.kind == WheelOption::Kind::Song ? 23.0 : 28.0);
        if (c.kind == WheelOption::Kind::Song) {
            EXPECT_TRUE(progress().getSongStatus("Amazing Grace", "")->unlocked);
        }
        EXPECT_EQ(sounds->count(UISounds::CUSTOMIZED_BONUS), 1);
        EXPECT_EQ(progress().totalWheelSpins(), c.totalSpins + 1);
        ASSERT_TRUE(progress().lastWheelSpinDate().has_value());
        // The trusted date as the spin started (the wheel was entered a moment after kNow), to the second.
        EXPECT_GE(*progress().lastWheelSpinDate(), kNow);
        EXPECT_LE(*progress().lastWheelSpinDate(), kNow + 2000);
        EXPECT_EQ(*progress().lastWheelSpinDate() % 1000, 0);
        EXPECT_FALSE(screen->bottomBar->navigationLocked());
        EXPECT_FALSE(screen->bottomBar->hasBonus());
        // Spun once: the disc takes no second spin on this screen.
        tap(screen->wheel->wheel);
        EXPECT_FALSE(screen->wheel->spinning());
        EXPECT_EQ(game->paid.size(), 1U);
    }
}

TEST_F(BonusScreenTest, EveryBonusSongUnlockedMeansNoSongOptionEver) {
    holdDate(kNow);
    progress().unlockSong("Amazing Grace", "");
    ASSERT_EQ(progress().getBonusLockedSong(), nullptr);
    // While a song is locked, an extra spin takes two song draws after one earlier spin and three
    // after three. With nothing left to unlock, the same records must leave all three supplied
    // draws in the queue.
    for (int spins : {1, 3, 6}) {
        progress().setTotalWheelSpins(spins);
        progress().setIsCurrentSpinExtra(true);
        game->draws.assign({0.1, 0.5, 0.9});
        const auto screen = openWheel();
        for (const auto& option : screen->wheel->optionData) {
            EXPECT_NE(option.kind, WheelOption::Kind::Song) << spins;
        }
        EXPECT_EQ(game->draws.size(), 3U) << "no song draw taken";
    }
}

TEST_F(BonusScreenTest, InOneStatusPerSongAndInstrumentTheSongPrizeNamesTheInstrument) {
    // The setting has to be in the document when the application starts, so the harness is
    // stopped, its directory wiped so that nothing saved there carries over, and started again on
    // the edited document.
    stop();
    std::filesystem::remove_all(dir_);
    start([](nlohmann::ordered_json& document) {
        // Every song priced for each instrument, as this mode wants.
        document["settings"]["shouldGenerateSongsForEachInstrument"] = true;
        const auto instruments = document["settings"]["instruments"].size();
        for (auto& [name, song] : document["songs"].items()) {
            // Copied by value, since the next statement replaces the array it comes from.
            const auto price = song["price"].at(0);
            song["price"] = nlohmann::ordered_json::array();
            for (std::size_t i = 0; i < instruments; ++i) {
                song["price"].push_back(price);
            }
        }
    });
    // Asked before the spin, because winning unlocks this song and the call would then no longer
    // return it.
    const auto locked = progress().getBonusLockedSong();
    ASSERT_NE(locked, nullptr);
    ASSERT_TRUE(locked->instrumentId.has_value());
    const auto instrument = AppData::getInstance().findInstrumentById(*locked->instrumentId);
    ASSERT_TRUE(instrument.has_value());
    holdDate(kNow);
    // One earlier spin gives one song draw: the first 0.5 puts the song at index 4 and the second
    // stops the wheel on it.
    progress().setTotalWheelSpins(1);
    game->draws.assign({0.5, 0.5});
    auto screen = openWheel();
    spinToRest(screen);
    EXPECT_EQ(screen->infoBox->message->text(),
              halcyon::AlertDialog::toUpper("You've unlocked: " + locked->songName + " (" + instrument->name +
                                            ")"));
    EXPECT_TRUE(progress().getSongStatus(locked->songName, *locked->instrumentId)->unlocked);
}

TEST_F(BonusScreenTest, AnExtraSpinIsOfferedByVideoOnlyAfterAnOrdinarySpin) {
    holdDate(kNow);
    setVideoReady(true);
    game->draws.assign({0.2});
    auto screen = openWheel();
    spinToRest(screen);
    EXPECT_TRUE(screen->extraSpinButton->visible());
    EXPECT_NEAR(screen->extraSpinButton->alpha(), 1.0, 1e-9);
    const double pulse = screen->extraSpinButton->scaleX();
    frames(9);
    EXPECT_NE(screen->extraSpinButton->scaleX(), pulse) << "it pulses";

    tap(screen->extraSpinButton);
    EXPECT_EQ(halcyon::AdManager::getInstance().videoAdLocation,
              std::optional<std::string>(AdLocations::BONUS_WHEEL));
    EXPECT_EQ(melodyNotes, 1);
    const auto dialog =
        halcyon::StageUIController::getInstance().findComponentByClass<halcyon::TwoWayChoiceDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->_txtTitle->text(), "BONUS");
    EXPECT_EQ(dialog->_txtMessage->text(),
              "WATCH A VIDEO TO GET AN\n<FONT COLOR='#F5B700'>EXTRA SPIN?</FONT>\n");
    frames(30);
    tap(dialog->btnYes);
    EXPECT_EQ(network->shown, 1);

    // The video's outcome (the application object's hook) grants it; the record keeps it.
    progress().setLastWheelSpinDate(std::nullopt);
    progress().setIsCurrentSpinExtra(true);
    restart();
    holdDate(kNow);
    // With a video ready again, the button that stays hidden after this spin is hidden because the
    // spin was the extra one, not for want of a video.
    setVideoReady(true);
    ASSERT_TRUE(progress().isCurrentSpinExtra()) << "kept across a restart";
    game->draws.assign({0.3});
    screen = openWheel();
    ASSERT_EQ(screen->state(), State::Ready);
    spinToRest(screen);
    EXPECT_FALSE(screen->extraSpinButton->visible()) << "no extra spin after the extra one";
    EXPECT_FALSE(progress().isCurrentSpinExtra());
}

TEST_F(BonusScreenTest, NoExtraSpinWithoutAVideo) {
    holdDate(kNow);
    // The same spin as in the test above with the video missing, which ties the offer to the
    // video.
    setVideoReady(false);
    game->draws.assign({0.2});
    auto screen = openWheel();
    spinToRest(screen);
    EXPECT_FALSE(screen->extraSpinButton->visible());
    tap(screen->extraSpinButton);
    EXPECT_EQ(halcyon::StageUIController::getInstance().findComponentByClass<halcyon::TwoWayChoiceDialog>(),
              nullptr);
}

} // namespace
} // namespace keyrush
