/*
 * Tests the home screen from the outside, by pointer input, frames and clock, and checks rows,
 * header, page position and saved progress. Most tests run a table of cases against a screen built
 * by openHome(), and state in the singletons carries over from case to case unless a case sets it.
 * The rows are reached by index: 0 is the daily reward, 1 the song player, 2 sharing and 3 the
 * ranking. Positions are in design units, with the page at 0 when at the top and at -yOverlap when
 * at the bottom.
 */
#include "HomeHarness.hpp"

#include "framework/display/WindowLayout.hpp"
#include "framework/display/dialogs/InfoDialog.hpp"
#include "framework/display/dialogs/TwoWayChoiceDialog.hpp"
#include "framework/natives/Leaderboards.hpp"
#include "game/config/UISounds.hpp"
#include "game/home/HomePlayButton.hpp"
#include "game/menus/BalanceItem.hpp"
#include "game/menus/ItemIcon.hpp"
#include "game/menus/SimpleTopBar.hpp"
#include "game/songlist/ShortButton.hpp"
#include "game/songplayer/Disco.hpp"
#include "game/sound/Store.hpp"

#include "platform/display/Bitmap.hpp"
#include "platform/display/TextLabel.hpp"
#include <algorithm>
#include <cctype>

namespace keyrush::testing {
namespace {

class HomeScreenTest : public HomeHarness {
protected:
    // Reads the text the button shows at this moment; a running countdown changes it between
    // frames.
    static std::string buttonText(const HomeScreenListItem& row) { return row.btnOption->label->text(); }
};

TEST_F(HomeScreenTest, OnlyTheFirstVisitFadesInAndPlaysTheHighlight) {
    // Switches directly, because openHome() would run the fade to its end before anything could be
    // checked.
    halcyon::NavigationController::getInstance().switchScreen<HomeScreen>();
    frames(1);
    auto first =
        std::dynamic_pointer_cast<HomeScreen>(halcyon::NavigationController::getInstance().currentScreen());
    ASSERT_TRUE(first);
    EXPECT_LT(first->page->alpha(), 0.2) << "fading in";
    EXPECT_EQ(sounds->count(UISounds::HIGHLIGHT), 1);
    // A third of a second, enough for the fade to finish.
    frames(20);
    EXPECT_DOUBLE_EQ(first->page->alpha(), 1.0);
    EXPECT_TRUE(HomeScreen::didSet);

    halcyon::NavigationController::getInstance().switchScreen<HomeScreen>();
    frames(1);
    auto later =
        std::dynamic_pointer_cast<HomeScreen>(halcyon::NavigationController::getInstance().currentScreen());
    ASSERT_TRUE(later);
    ASSERT_NE(later, first) << "every visit builds a new screen";
    // Fully opaque after a single frame, where the first visit was still below 0.2.
    EXPECT_DOUBLE_EQ(later->page->alpha(), 1.0);
    EXPECT_EQ(sounds->count(UISounds::HIGHLIGHT), 1);
}

TEST_F(HomeScreenTest, ANewerVersionShowsItsReleaseNotesOnceAndAlwaysRaisesTheStoredNumber) {
    struct Case {
        const char* label;
        int stored;
        int configured;
        std::string notes;
        bool dialog;
    };
    // Two conditions decide on the dialog: a configured number above the stored one, and notes
    // with something in them. A single space counts as no notes.
    const Case cases[] = {
        {"newer, with notes", 1, 3, "Two new songs!", true},
        {"newer, notes of one space", 1, 3, " ", false},
        {"newer, no notes", 1, 3, "", false},
        {"same version", 3, 3, "Two new songs!", false},
        {"older configuration", 4, 3, "Two new songs!", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case counts as a first visit again, and a dialog left by the case before must not
        // be found by this one.
        HomeScreen::didSet = false;
        halcyon::StageUIController::getInstance().removeAllDialogs();
        loadConfiguration([&](nlohmann::ordered_json& settings) {
            settings["versionNumber"] = c.configured;
            settings["releaseNotes"] = c.notes;
        });
        // loadConfiguration() keeps the progress, so the number raised by the previous case has to
        // be set back.
        progress().setVersionNumber(c.stored);
        openHome();
        auto dialog = component<halcyon::InfoDialog>();
        EXPECT_EQ(dialog != nullptr, c.dialog);
        if (dialog) {
            // The title carries 0.1.0, not the configured versionNumber of 3, which only serves
            // the comparison.
            EXPECT_EQ(dialog->txtTitle->text(), "UPDATE (0.1.0)");
        }
        // The number rises without a dialog too, and never falls: stored 1 and configured 3 give
        // 3, stored 4 and configured 3 stay at 4.
        EXPECT_EQ(progress().versionNumber(), std::max(c.stored, c.configured));
        // A later visit never shows it again.
        halcyon::StageUIController::getInstance().removeAllDialogs();
        // Stored and configured numbers now agree or the stored one is higher, so there is nothing
        // new to announce.
        openHome();
        EXPECT_EQ(component<halcyon::InfoDialog>(), nullptr);
    }
}

// The daily reward row by the time since the last reward, on the trusted date.
TEST_F(HomeScreenTest, TheDailyRewardIsDueAfterAFullDayAndCountsDownBefore) {
    struct Case {
        const char* label;
        std::optional<std::int64_t> takenAgo;
        bool due;
        const char* firstCount; // the countdown's text after one frame
    };
    // Parts of a second are cut off. Taken an hour ago, 23:00:00 remain; one frame later it is a
    // sixtieth less, which shows as 22:59:59. With one second left the text is 00:00:00 while the
    // reward is still not due.
    const Case cases[] = {
        {"never taken", std::nullopt, true, nullptr},
        {"exactly 24 h ago", kDay, true, nullptr},
        {"two days ago", 2 * kDay, true, nullptr},
        {"23 h 59 min 59 s ago", kDay - 1000, false, "00:00:00"},
        {"an hour ago", kHour, false, "22:59:59"},
        {"just now", 0, false, "23:59:59"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Held anew for each case, so frames run by earlier cases do not shift the times.
        holdDate(kTenOhOhThirty);
        progress().setLastBonusDate(c.takenAgo ? std::optional(kTenOhOhThirty - *c.takenAgo) : std::nullopt);
        // Not openHome(), whose half second could carry the countdown past the expected text.
        halcyon::NavigationController::getInstance().switchScreen<HomeScreen>();
        frames(1);
        auto home = std::dynamic_pointer_cast<HomeScreen>(
            halcyon::NavigationController::getInstance().currentScreen());
        ASSERT_TRUE(home);
        const auto& row = *home->items[0];
        if (c.due) {
            EXPECT_EQ(row.btnOption->frame(), ShortButton::PROMO);
            EXPECT_EQ(buttonText(row), "GET IT!");
            EXPECT_DOUBLE_EQ(row.alpha(), 1.0);
            EXPECT_TRUE(row.btnOption->mouseEnabled());
        } else {
            EXPECT_EQ(row.btnOption->frame(), ShortButton::GREY);
            EXPECT_FALSE(row.btnOption->mouseEnabled());
            EXPECT_EQ(buttonText(row), c.firstCount);
        }
    }
}

TEST_F(HomeScreenTest, TheLastSecondCountsDownThenTheRewardIsDue) {
    holdDate(kTenOhOhThirty);
    // Leaves exactly one second, which is 60 frames, until the reward is due.
    progress().setLastBonusDate(kTenOhOhThirty - (kDay - 1000));
    auto home = openHome(); // 30 frames: half a second gone
    const auto& row = *home->items[0];
    EXPECT_EQ(buttonText(row), "00:00:00");
    EXPECT_EQ(row.btnOption->frame(), ShortButton::GREY);
    // That makes 55 of the 60 frames, so five should remain.
    frames(25);
    EXPECT_EQ(row.btnOption->frame(), ShortButton::GREY) << "still the last second";
    int framesToDue = 0;
    // The limit of 10 ends the loop even if the reward never comes due.
    while (row.btnOption->frame() != ShortButton::PROMO && framesToDue < 10) {
        frames(1);
        ++framesToDue;
    }
    EXPECT_EQ(buttonText(row), "GET IT!");
    // Five frames are expected; the others allow for rounding and for the row noticing the change
    // a little late.
    EXPECT_LE(framesToDue, 8) << "due within a few frames of the full day";
}

TEST_F(HomeScreenTest, ARewardTakenAtTenOhOhThirtyIsDueAgainAtTenOhOhThirtyNextDay) {
    // The boundary is inclusive: one millisecond short of a full day is not due, the full day
    // itself is.
    const struct {
        const char* label;
        std::int64_t at;
        bool due;
    } cases[] = {
        {"next day 10:00:29", kTenOhOhThirty + kDay - 1000, false},
        {"next day 10:00:29.999", kTenOhOhThirty + kDay - 1, false},
        {"next day 10:00:30", kTenOhOhThirty + kDay, true},
        {"next day 10:00:31", kTenOhOhThirty + kDay + 1000, true},
    };
    // Taken at 10:00:30.700: the stamp keeps the second only.
    holdDate(kTenOhOhThirty + 700);
    progress().setLastBonusDate(std::nullopt);
    auto home = openHome();
    tap(home->items[0]->btnOption);
    ASSERT_EQ(progress().lastBonusDate(), kTenOhOhThirty);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The rule is tried twice, first as a plain function of two times, then through the row,
        // which reads the held date when it is set up again.
        EXPECT_EQ(HomeScreenListItem::isDailyRewardAvailable(progress().lastBonusDate(), c.at), c.due);
        holdDate(c.at);
        home->items[0]->setAsFreeCoinsBox();
        EXPECT_EQ(home->items[0]->btnOption->frame() == ShortButton::PROMO, c.due);
    }
}

TEST_F(HomeScreenTest, ClaimingTheRewardPaysByCurrencyAndStartsTheNextDay) {
    struct Case {
        const char* label;
        const char* currency;
        int value;
        int coins;
        int notes;
    };
    // A currency that is neither coins nor notes adds nothing to either balance, yet the claim
    // still counts: the stamp, the sound and the notification are checked for it too.
    const Case cases[] = {
        {"100 coins", "coins", 100, 100, 0},
        {"40 notes", "notes", 40, 0, 40},
        {"stars pay nothing", "stars", 5, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        loadConfiguration([&](nlohmann::ordered_json& settings) {
            settings["dailyBonus"] = {{"currency", c.currency}, {"value", c.value}};
        });
        // Balances carry over between cases, so each case checks the difference and not the total.
        const int coinsBefore = progress().playerCoins();
        const int notesBefore = progress().playerNotes();
        progress().setLastBonusDate(std::nullopt);
        // With the half second of openHome() the date reaches 750 ms past the second, so the claim
        // still falls within 10:00:30, the stamp expected below.
        holdDate(kTenOhOhThirty + 250);
        log.clear();
        const int bonusSounds = sounds->count(UISounds::MENU_BONUS);
        auto home = openHome();
        ASSERT_EQ(home->items[0]->btnOption->frame(), ShortButton::PROMO);
        tap(home->items[0]->btnOption);

        EXPECT_EQ(progress().playerCoins() - coinsBefore, c.coins);
        EXPECT_EQ(progress().playerNotes() - notesBefore, c.notes);
        EXPECT_EQ(progress().lastBonusDate(), kTenOhOhThirty);
        EXPECT_EQ(sounds->count(UISounds::MENU_BONUS), bonusSounds + 1);
        // The delay is in seconds: 86400 is the full day until the next reward.
        EXPECT_NE(log.find("Registering notification [0]. Delay: 86400 | Title: Your daily bonus is ready! "
                           "Come get it and play your favourite songs. | Description: KeyRush"),
                  std::string::npos)
            << log;
        auto bar = std::dynamic_pointer_cast<SimpleTopBar>(home->topBar);
        ASSERT_TRUE(bar);
        // Only coins are checked for the "+100" beside the balance.
        if (c.coins > 0) {
            EXPECT_TRUE(bar->coinItem->addOn->visible());
            EXPECT_EQ(bar->coinItem->addOnLabel->text(), "+" + std::to_string(c.coins));
        }
        // The row is set up again: the new day counts down from just under 24 hours.
        const auto& row = *home->items[0];
        EXPECT_EQ(row.btnOption->frame(), ShortButton::GREY);
        const std::string first = buttonText(row);
        // Two values are accepted because the time gone since the stamped second depends on the
        // frames run so far.
        EXPECT_TRUE(first == "23:59:59" || first == "23:59:58") << first;
        // A second tap on the grey button takes nothing.
        tap(row.btnOption);
        EXPECT_EQ(progress().playerCoins() - coinsBefore, c.coins);
    }
}

TEST_F(HomeScreenTest, WithoutATrustedDateTheRewardSaysNoInternetAndTakesNoInput) {
    // No HTTP client: every fetch fails at once, the same as a dead connection.
    halcyon::ServerDate::getInstance().setHttpClient(nullptr);
    // No date was held in this test, so the row has to ask for one and gets the failure.
    auto home = openHome();
    const auto& row = *home->items[0];
    EXPECT_EQ(row.btnOption->frame(), ShortButton::LABEL);
    EXPECT_EQ(buttonText(row), "NO INTERNET!");
    // Dimmer than a due row, whose alpha is 1.0, and shown as a label without a countdown, since
    // the time left can't be known.
    EXPECT_DOUBLE_EQ(row.alpha(), 0.6);
    EXPECT_FALSE(row.btnOption->mouseEnabled());
    const int coins = progress().playerCoins();
    // Tapped through the router, to show that the claim itself is out of reach and not just the
    // look changed.
    tap(row.btnOption);
    EXPECT_EQ(progress().playerCoins(), coins);
    EXPECT_FALSE(progress().lastBonusDate().has_value());
}

// Drags of the page from each rest position, by a share of how far it can move.
TEST_F(HomeScreenTest, DragsSnapToTheOtherPositionOnlyPastAThirdAndAwayFromTheRest) {
    struct Case {
        const char* label;
        bool fromBottom;
        double byThirds; // + down, - up
        bool endsAtBottom;
    };
    // The direction counts as well as the distance. From the top only an upward drag can switch,
    // from the bottom only a downward one; pulling further past the same end returns to it,
    // however far.
    const Case cases[] = {
        {"up, a little short of a third", false, -0.9, false},
        {"up, a little past a third", false, -1.1, true},
        {"down from the top, far", false, 2.0, false},
        {"up from the bottom, far", true, -2.0, true},
        {"down from the bottom, short of a third", true, 0.9, true},
        {"down from the bottom, past a third", true, 1.1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto home = openHome();
        const double third = home->yOverlap / 3.0;
        // Keeps the cases meaningful: 0.9 and 1.1 thirds then lie more than 10 units either side
        // of the limit.
        ASSERT_GT(third, 100.0);
        // Brings the page to the bottom by a real drag of two thirds, so the state is what a
        // player's drag leaves. Forty frames outlast the half-second snap.
        if (c.fromBottom) {
            press({384, 800});
            moveTo({384, 800 - 2.0 * third});
            release({384, 800 - 2.0 * third});
            frames(40);
            ASSERT_TRUE(home->lastPositionBottom);
            ASSERT_DOUBLE_EQ(home->page->y(), -home->yOverlap);
        }
        const double startY = home->page->y();
        // Between the header and the rows' buttons, so nothing is selected on the way.
        const platform::Point from{60, c.fromBottom ? 500.0 : 560.0};
        press(from);
        // Two moves make a drag of it. With a third of 120 units and byThirds at -1.1, they end at
        // -66 and -132 from the start.
        moveTo({from.x, from.y + c.byThirds * third / 2.0});
        moveTo({from.x, from.y + c.byThirds * third});
        release({from.x, from.y + c.byThirds * third});
        // Cleared on release, while the snap is still under way.
        EXPECT_FALSE(home->isScrolling);
        frames(40); // the half-second snap
        EXPECT_EQ(home->lastPositionBottom, c.endsAtBottom);
        // Exact equality, as the page must come to rest on one of the two positions and not near
        // it.
        EXPECT_DOUBLE_EQ(home->page->y(), c.endsAtBottom ? -home->yOverlap : 0.0);
        (void)startY;
    }
}

TEST_F(HomeScreenTest, AResizedWindowKeepsThePagesRestAndPutsItsPartsAtTheScreensTopEdge) {
    struct Case {
        const char* label;
        int width, height;
    };
    const Case cases[] = {
        {"a phone's shape", 1080, 1920},
        {"a wide window", 1366, 768},
        {"a taller window", 600, 1000},
    };
    auto home = openHome();
    // Made for 768x1024, where nothing shows above y = 0.
    const double rowY = home->item1->y();
    const double playY = home->playButtonYPosition;
    const double titleY = home->songTextYPosition;
    const double discoY = home->disco->y();
    press({384, 800});
    moveTo({384, 100});
    release({384, 100});
    frames(40);
    ASSERT_TRUE(home->lastPositionBottom);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        resize(c.width, c.height);
        // resize() only changes the sizes; this call makes the open screen lay itself out for
        // them.
        halcyon::WindowLayout::onResize(*stage);
        frames(2);
        // The same screen object must survive, as a rebuilt one would lose its rest position.
        ASSERT_EQ(halcyon::NavigationController::getInstance().currentScreen(), home);
        // The height the window shows beyond the design's. Half of nothing is lost below: the
        // parts move up by the whole amount, so they keep their distance from the top edge.
        const double extra = halcyon::ViewPort::getInstance().getExtraHeight();
        EXPECT_TRUE(home->lastPositionBottom);
        // yOverlap is read anew here because it may change with the window, and the page has to
        // follow it.
        EXPECT_DOUBLE_EQ(home->page->y(), -home->yOverlap);
        EXPECT_NEAR(home->item1->y(), rowY - extra, 0.01);
        EXPECT_NEAR(home->disco->y(), discoY - extra, 0.01);
        EXPECT_NEAR(home->playButtonYPosition, playY - extra, 0.01);
        EXPECT_NEAR(home->songTextYPosition, titleY - extra, 0.01);
        // (Positions are kept in single precision.) The header still sunk as far as the bottom rest sinks it.
        EXPECT_NEAR(home->playButton->y(), playY - extra + HomeScreen::HEADER_SINK, 0.01);
    }
}

TEST_F(HomeScreenTest, BeyondEitherEndThePageFollowsAtHalfTheDistance) {
    auto home = openHome();
    press({60, 560});
    // A hundred units down from the top end moves the page 50.
    moveTo({60, 660});
    EXPECT_DOUBLE_EQ(home->page->y(), 50.0);
    // The pointer is 100 units past the bottom end, and the expression comes to -yOverlap - 50, so
    // only the part beyond the end is halved.
    moveTo({60, 560 - home->yOverlap - 100});
    EXPECT_DOUBLE_EQ(home->page->y(), (-home->yOverlap - 100 - home->yOverlap) * 0.5);
    // Back between the ends the page follows one to one. 360 is 200 above the press at 560, so the
    // time spent beyond the ends leaves no offset behind.
    moveTo({60, 360});
    EXPECT_DOUBLE_EQ(home->page->y(), -200.0);
    release({60, 360});
}

TEST_F(HomeScreenTest, TheHeaderFadesAndSinksAsThePageMovesDown) {
    auto home = openHome();
    const double rest = home->playButtonYPosition;
    struct Case {
        double k;
    };
    // k is 1 at the top and 0 at the bottom. At 0.5 the disco is turned by 45 degrees, half
    // transparent and 1.25 times its size, the play button is 17.5 lower, and the title is at
    // 0.25.
    for (const double k : {1.0, 0.5, 0.0}) {
        SCOPED_TRACE(k);
        // Set directly, without a drag; the header takes its values from the page's position in
        // the next frame.
        home->page->setY(-(1.0 - k) * home->yOverlap);
        frames(1);
        EXPECT_NEAR(home->disco->rotation(), 90.0 * (1.0 - k), 1e-9);
        EXPECT_NEAR(home->disco->alpha(), k, 1e-9);
        EXPECT_NEAR(home->disco->scaleX(), 1.0 + 0.5 * (1.0 - k), 1e-9);
        EXPECT_NEAR(home->playButton->y(), rest + 35.0 * (1.0 - k), 1e-9);
        EXPECT_NEAR(home->playButton->alpha(), k, 1e-9);
        // Squared, so the title fades sooner than the button and the disco.
        EXPECT_NEAR(home->songNameBitmap->alpha(), k * k, 1e-9);
    }
    home->page->setY(0.0);
}

TEST_F(HomeScreenTest, ThePlayButtonIsInertOnceThePageHasMovedDown) {
    const struct {
        const char* label;
        double down; // share of yOverlap
        bool plays;
    } cases[] = {{"at the top", 0.0, true}, {"moved a little", 0.06, false}, {"at the bottom", 1.0, false}};
    // Even 6 percent of the way down is enough to make the button inert.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto home = openHome();
        home->page->setY(-c.down * home->yOverlap);
        frames(1);
        // Earlier cases and visits have left their own sounds, so only the growth is compared.
        const int selects = sounds->count(UISounds::SELECT);
        // Selected through the controller as a tap on it would be: where it is, it may lie
        // under the top bar at the bottom position.
        home->uiSelectionController->onSelect(home->playButton);
        EXPECT_EQ(sounds->count(UISounds::SELECT) - selects, c.plays ? 1 : 0);
        // The screen stops being active once play has started, and stays active when the press was
        // ignored.
        EXPECT_EQ(home->isActive, !c.plays);
        if (c.plays) {
            frames(40);
            EXPECT_NEAR(home->disco->rotation(), 720.0, 1e-9) << "spun twice round";
            // The song goes to the store with the selected instrument; its samples open the game.
            player->answerLoads();
            frames(2);
            // Opening waits for the loads to be answered, so it happens now and only once.
            EXPECT_EQ(game->gamesOpened, 1);
            EXPECT_TRUE(Store::getInstance().tileSequence());
        }
    }
}

TEST_F(HomeScreenTest, ADragThatStartsAndEndsOnARowButtonStillSelectsIt) {
    auto home = openHome();
    // At the bottom position, then a short drag on the share button, which moves with it.
    press({384, 800});
    // 700 units up, far beyond the third that switches positions.
    moveTo({384, 100});
    release({384, 100});
    frames(40);
    ASSERT_TRUE(home->lastPositionBottom);
    const auto share = home->items[2]->btnOption;
    // Measured after the page has settled; taken earlier, the point would miss the button.
    const auto start = centreOf(share);
    press(start);
    // 60 units is less than a third of the way, so the drag alone would not switch positions.
    moveTo({start.x, start.y + 60});
    // The button stays under the pointer because the page moves as far as the finger does, and so
    // the release still lands on it.
    EXPECT_NEAR(centreOf(share).y, start.y + 60, 1e-6) << "the button moves with the finger";
    release({start.x, start.y + 60});
    EXPECT_EQ(melodyNotes, 1) << "the share button was selected";
    EXPECT_DOUBLE_EQ(home->page->y(), 0.0) << "sharing shows the page's top at once";
    // The flag has to change along with the page, or the next drag would be judged from the wrong
    // end.
    EXPECT_FALSE(home->lastPositionBottom);
    log.clear();
    // Ten frames are about 0.17 s, enough for that delay to pass.
    frames(10); // the share sheet opens 0.1 s later
    EXPECT_NE(log.find("Sharing content on twitter: Play KeyRush Edition #KeyRush"), std::string::npos)
        << log;
}

TEST_F(HomeScreenTest, SigningInTurnsTheRankingRowOn) {
    auto& leaderboards = halcyon::Leaderboards::getInstance();
    // Set before the screen is built, so the row starts out in its signed-out look.
    leaderboards.signedIn = false;
    auto home = openHome();
    const auto& row = *home->items[3];
    EXPECT_EQ(row.subtitle->text(), "Not connected to Game Center!");
    EXPECT_EQ(row.btnOption->frame(), ShortButton::GREY);
    EXPECT_DOUBLE_EQ(row.btnOption->alpha(), 0.7);
    EXPECT_FALSE(row.btnOption->mouseEnabled());
    tap(row.btnOption);
    EXPECT_EQ(melodyNotes, 0) << "inert";

    leaderboards.signedIn = true;
    // The row does not watch signedIn by itself in this test; the refresh is what makes it read
    // the new state.
    home->updateAllItems(); // what the application object does on sign-in
    EXPECT_EQ(row.subtitle->text(), "Compare your score with others!");
    EXPECT_EQ(row.btnOption->frame(), ShortButton::DEFAULT);
    EXPECT_DOUBLE_EQ(row.btnOption->alpha(), 1.0);
    EXPECT_EQ(buttonText(row), "OPEN");
    tap(row.btnOption);
    // One note in all, so the earlier tap on the grey button really counted for nothing.
    EXPECT_EQ(melodyNotes, 1);
    EXPECT_EQ(component<halcyon::AlertDialog>(), nullptr);
}

TEST_F(HomeScreenTest, TheSongPlayerRowFollowsItsPriceAndTheVideosAtHand) {
    struct Case {
        const char* label;
        const char* currency;
        int value;
        int watched;
        bool videoReady;
        int coins;
        bool unlocked;
        int look;
        std::string text;
        std::string subtitle;
        double alpha;
    };
    const std::string normal = "Listen to your favorite songs!";
    const std::string noVideos = "No available videos at this time!";
    // For a video price the button shows the videos still to watch: 3 with 1 watched gives "2".
    // For a coin price it shows the whole price, and holding exactly that many is enough. Whatever
    // can't be bought now is grey and at 0.8, but only missing videos change the subtitle.
    const Case cases[] = {
        {"owned", "video", 3, 0, false, 0, true, ShortButton::DEFAULT, "OPEN", normal, 1.0},
        {"3 videos, 1 watched, one ready", "video", 3, 1, true, 0, false, ShortButton::BUY, "2", normal, 1.0},
        {"3 videos, none ready", "video", 3, 1, false, 0, false, ShortButton::GREY_BUY, "2", noVideos, 0.8},
        {"100 coins, exactly 100 held", "coins", 100, 0, false, 100, false, ShortButton::BUY, "100", normal,
         1.0},
        {"100 coins, 99 held", "coins", 100, 0, false, 99, false, ShortButton::GREY_BUY, "100", normal, 0.8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh launch past the first visit, with a progress of its own.
        stopFrame();
        // Skips the first-visit fade and its sound.
        HomeScreen::didSet = true;
        std::filesystem::remove_all(dir_);
        recordNotes();
        startFrame();
        loadConfiguration([&](nlohmann::ordered_json& settings) {
            for (auto& item : settings["items"]) {
                if (item["id"] == "songPlayer") {
                    item["price"] = {{"currency", c.currency}, {"value", c.value}};
                }
            }
        });
        addVideoNetwork();
        setVideoReady(c.videoReady);
        countMelodyNotes();
        if (c.watched > 0) {
            // Left unset at zero, so that case starts with no watched videos recorded.
            progress().setVideoCurrencyStatus("songPlayer", c.watched);
        }
        progress().setPlayerCoins(c.coins);
        if (c.unlocked) {
            progress().unlockItem("songPlayer");
        }
        auto home = openHome();
        const auto& row = *home->items[1];
        EXPECT_EQ(row.btnOption->frame(), c.look);
        EXPECT_EQ(buttonText(row), c.text);
        EXPECT_EQ(row.subtitle->text(), c.subtitle);
        EXPECT_DOUBLE_EQ(row.alpha(), c.alpha);
        if (!c.unlocked) {
            // Turned into a std::string because comparing two char pointers would compare
            // addresses, not text.
            EXPECT_EQ(row.btnOption->icon->frame(),
                      std::string(c.currency) == "video" ? ItemIcon::VIDEO : ItemIcon::COIN);
            EXPECT_TRUE(row.btnOption->icon->visible());
        } else {
            EXPECT_FALSE(row.btnOption->icon->visible());
        }
        // A video that turns up later shows after the refresh rewards run.
        if (std::string(c.currency) == "video" && !c.videoReady && !c.unlocked) {
            // The row reads the network when it is refreshed, so setting the flag alone would
            // leave the grey look.
            network->hasRewardedVideo = true;
            home->updateAllItems();
            EXPECT_EQ(row.btnOption->frame(), ShortButton::BUY);
            EXPECT_EQ(row.subtitle->text(), normal);
        }
    }
}

TEST_F(HomeScreenTest, TheSongPlayerButtonOpensThePlayerOrOffersTheVideo) {
    // With a video ready, the default price of three videos gives a button that can be pressed.
    network->hasRewardedVideo = true;
    auto home = openHome();
    home->page->setY(-home->yOverlap); // the row shows above the tab bar
    frames(1);
    ASSERT_EQ(home->items[1]->btnOption->frame(), ShortButton::BUY);
    tap(home->items[1]->btnOption);
    auto offer = component<halcyon::TwoWayChoiceDialog>();
    ASSERT_TRUE(offer);
    // The offer notes down the place and the item before any video runs, so the reward can later
    // be credited to the song player.
    EXPECT_EQ(halcyon::AdManager::getInstance().videoAdLocation,
              std::optional<std::string>("adLocationItem"));
    ASSERT_TRUE(Store::getInstance().targetVideoCurrencyStatus);
    EXPECT_EQ(Store::getInstance().targetVideoCurrencyStatus->id, "songPlayer");
    EXPECT_EQ(game->songPlayersOpened, 0);

    // The offer has to go first, as it would otherwise lie over the row about to be tapped.
    halcyon::StageUIController::getInstance().removeAllDialogs();
    progress().unlockItem("songPlayer");
    home->updateAllItems();
    tap(home->items[1]->btnOption);
    // An owned item opens at the first tap; the count was still 0 after the tap that made the
    // offer.
    EXPECT_EQ(game->songPlayersOpened, 1);
}

TEST_F(HomeScreenTest, TheHeaderShowsTheSelectedSongsNumberAndNameInCapitals) {
    const auto& songs = AppData::getInstance().songs;
    ASSERT_GE(songs.size(), 3U);
    // The third song, so a header that just showed the first would fail. It is chosen before the
    // screen opens, which draws the title once.
    progress().setSelectedSongName(songs[2]->name);
    auto home = openHome();
    // The number in the title comes from the song's status for the selected instrument, not from
    // its index in the list.
    const auto status = progress().getSongStatus(songs[2]->name, progress().selectedInstrumentId());
    ASSERT_TRUE(status);
    std::string upper = songs[2]->name;
    // The character is taken as unsigned because std::toupper is undefined for negative values,
    // which a plain char can hold.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char ch) { return std::toupper(ch); });
    EXPECT_EQ(home->titleText(), std::to_string(status->getID(AppData::getInstance())) + ". " + upper);
    EXPECT_EQ(home->playButton->label->text(), "PLAY NOW");
    EXPECT_EQ(home->disco->displayingAlbum, songs[2]->albumId);
    // The label is gone after drawing, so a check of the wording must use titleText().
    EXPECT_FALSE(home->songName) << "the title is drawn once into a picture";
    ASSERT_TRUE(home->songNameBitmap);
    // Half a unit is allowed because a picture is made of whole pixels and its size may be
    // rounded.
    EXPECT_NEAR(home->songNameBitmap->width(), HomeScreen::TITLE_WIDTH, 0.5);
    EXPECT_NEAR(home->songNameBitmap->height(), HomeScreen::TITLE_HEIGHT, 0.5);
}

} // namespace
} // namespace keyrush::testing
