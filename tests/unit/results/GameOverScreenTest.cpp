/*
 * Plays the results screen frame by frame and compares what is saved, shown, sounded and reported
 * at each stage. A test sets up earlier progress, ends a game with its score, stars and coins,
 * enters the screen and then runs frames. Two moments matter: on entering, the game goes into the
 * saved record while the display still shows the old values; at the end of the count-up the screen
 * is booked, and the badge, sounds, leaderboards and advertisement steps follow. The buttons slide
 * in after that and take taps once they have arrived. Tests that loop over cases and need fresh
 * state call TearDown and SetUp themselves.
 */
#include "ResultsHarness.hpp"

#include "framework/display/dialogs/AlertDialog.hpp"
#include "framework/utils/NumberTween.hpp"
#include "game/config/UISounds.hpp"
#include "game/menus/SimpleTopBar.hpp"
#include "game/sound/ChosenGame.hpp"
#include "platform/display/RichText.hpp"
#include "platform/store/LocalStore.hpp"

#include <algorithm>

#include <cmath>
#include <fstream>
#include <sstream>

namespace keyrush::testing {
namespace {

// Adds two helpers to the harness: one runs to the end of the count-up, the other tells whether an
// element can be seen.
class GameOverScreenTest : public ResultsHarness {
protected:
    // Runs frames until the count-up has ended; the number of frames it took.
    int framesUntilBooked(const GameOverScreen& screen, int limit = 200) {
        // The limit keeps a count-up that does not end from hanging the test. At 60 frames a
        // second the longest one, 2.0 seconds, takes about 120 frames, well below 200.
        int n = 0;
        while (!screen.isBooked() && n < limit) {
            frames(1);
            ++n;
        }
        // A non-fatal check, because a fatal one cannot be used in a function that returns a
        // value. The test goes on with the count it got.
        EXPECT_TRUE(screen.isBooked()) << "the count-up never ended";
        return n;
    }
    [[nodiscard]] bool onScreen(const platform::DisplayObject& element) const {
        // Looks at the vertical position alone: the element must lie wholly between the visible
        // top and the lower edge at 1024.
        const auto b = element.boundsIn(nullptr);
        return b.y > stage->visibleTop() && b.y + b.height < 1024.0;
    }
};

TEST_F(GameOverScreenTest, TheScreenIsBuiltFromTheSongStatusBeforeTheGame) {
    // The earlier best of 420 is stored before the game ends with 900, so the checks can tell the
    // old status from the new one.
    progress().setSongStatus(420, 2, "Ode to Joy", progress().selectedInstrumentId());
    gameEnded(900, 3, 4);
    auto screen = enter();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->songName->songName->text(), "1. ODE TO JOY");
    EXPECT_EQ(screen->scoreTxt->text(), "0");
    EXPECT_EQ(screen->bestScoreBox->bestScoreText->text(), "420");
    EXPECT_FALSE(screen->bestScoreBox->newLabel->visible());
    for (int i = 0; i < ResultStarHud::STARS; ++i) {
        const auto& star = screen->starHud->star(i);
        EXPECT_EQ(star->name(), "star" + std::to_string(i));
        EXPECT_EQ(star->frame(), ResultStar::LOOK_UNLIT);
        EXPECT_DOUBLE_EQ(star->alpha(), 0.8);
        EXPECT_FALSE(star->bright->visible());
        EXPECT_FALSE(star->bright->isPlaying());
    }
    // The bar waits 400 units below its resting place and slides up later.
    EXPECT_DOUBLE_EQ(screen->bottomHud->y(), GameOverScreen::BAR_Y + 400.0);
    EXPECT_FALSE(screen->isActive) << "nothing takes taps before the booking";
    // The top bar's four buttons, then menu, play and share.
    EXPECT_EQ(screen->uiSelectionController->selectableCount(), 7U);
}

TEST_F(GameOverScreenTest, ALongTitleShrinksToFitThePlateThenEndsInAnEllipsis) {
    struct Case {
        const char* song;
        const char* title;
        const char* retitled; // set on the plate afterwards, when given
        bool smaller;
        bool elided;
    };
    for (const Case c :
         {Case{"Ode to Joy", "1. ODE TO JOY", nullptr, false, false},
          Case{"Twinkle Twinkle Little Star", "2. TWINKLE TWINKLE LITTLE STAR", nullptr, true, false},
          Case{"Twinkle Twinkle Little Star", "2. TWINKLE TWINKLE LITTLE STAR",
               "2. TWINKLE TWINKLE LITTLE STAR, HOW I WONDER WHAT YOU ARE", true, true}}) {
        SCOPED_TRACE(c.retitled != nullptr ? c.retitled : c.title);
        gameEnded(10, 0, 0);
        // Comes after gameEnded, so that this choice of song is the one the screen finds. The tile
        // sequence of the ended game is kept.
        store().setChosenGame(
            std::make_shared<const ChosenGame>(ChosenGame{song(c.song), store().tileSequence()}));
        auto screen = enter();
        const auto& label = screen->songName->songName;
        EXPECT_EQ(label->text(), c.title);
        if (c.retitled != nullptr) {
            screen->songName->setTitle(c.retitled);
        }
        // Compares two booleans, so a title that fits must keep the full size just as a long one
        // must shrink.
        EXPECT_EQ(label->drawnSize() < SongNamePlate::TEXT_SIZE, c.smaller);
        EXPECT_GE(label->drawnSize(), SongNamePlate::MIN_TEXT_SIZE);
        EXPECT_EQ(label->elided(), c.elided);
        // One unit is allowed for rounding in the measured width.
        EXPECT_LE(label->contentBounds().width, SongNamePlate::TEXT_WIDTH + 1.0);
    }
}

TEST_F(GameOverScreenTest, EnteringClearsTheRecoveryCopyAndCountsAGameThatScored) {
    const int before = progress().totalGamesPlayed();
    // Puts values other than zero into the recovery copy first, or the zeros checked below would
    // prove nothing.
    progress().setGameRecoveryData(700, 3, 2);
    gameEnded(700, 2, 3);
    enter();
    EXPECT_EQ(progress().recGameScore(), 0);
    EXPECT_EQ(progress().recGameCoins(), 0);
    EXPECT_EQ(progress().recGameStars(), 0);
    EXPECT_EQ(progress().totalGamesPlayed(), before + 1);
}

// The game is in the saved record from the moment the results open, so a stop during the
// count-up loses nothing; the count-up, the badge and the counters then show what is booked.
TEST_F(GameOverScreenTest, TheWholeGameIsSavedTheMomentTheResultsOpen) {
    const auto instrument = progress().selectedInstrumentId();
    // With 5 stars here and 2 from this game, which replace the single star of the old status, the
    // sum is 7 and reaches the 6 that the next song costs.
    progress().setSongStatus(0, 5, "Twinkle Twinkle Little Star", instrument);
    progress().setSongStatus(200, 1, "Ode to Joy", instrument);
    progress().setPlayerCoins(10);
    progress().setPlayerNotes(20);
    progress().setGameRecoveryData(700, 3, 2);
    const int games = progress().totalGamesPlayed();
    gameEnded(700, 2, 3);
    auto screen = enter();

    // Read back from the file, as the next start would.
    const auto saved = platform::LocalStore::open(dir_ / "AppData.db").store->record();
    // The sums are already complete in the file: 10 + 3 = 13 coins and 20 + 700 = 720 notes.
    EXPECT_EQ(saved.at("totalGamesPlayed"), games + 1);
    EXPECT_EQ(saved.at("playerCoins"), 13);
    EXPECT_EQ(saved.at("playerNotes"), 720);
    EXPECT_EQ(saved.at("recGameScore"), 0);
    EXPECT_EQ(saved.at("recGameStars"), 0);
    // The song statuses are kept as JSON text inside the record, so they need a second parse.
    const auto statuses = nlohmann::json::parse(saved.at("songStatuses").get<std::string>());
    EXPECT_EQ(statuses["Ode to Joy"]["bestScore"], 700);
    EXPECT_EQ(statuses["Ode to Joy"]["stars"], 2);
    EXPECT_EQ(statuses["Brahms' Lullaby"]["unlocked"], true) << "7 stars pay for the 6-star song";

    // Nothing of it is shown yet.
    EXPECT_EQ(screen->scoreTxt->text(), "0");
    // The screen has to remember the old best of 200 and the old 20 notes, because progress
    // already holds the new values by now.
    EXPECT_EQ(screen->bestScoreBox->bestScoreText->text(), "200");
    EXPECT_FALSE(screen->bestScoreBox->newLabel->visible());
    EXPECT_EQ(sounds->count(UISounds::DROP), 0);
    EXPECT_TRUE(application.bookings.empty());
    auto bar = std::dynamic_pointer_cast<SimpleTopBar>(screen->topBar);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->noteItem->label->text(), "20");
    EXPECT_EQ(countComponents<halcyon::AlertDialog>(), 0U);

    // From here on the display catches up. The totals were booked on entering, so reaching the end
    // of the count-up must not add them a second time.
    framesUntilBooked(*screen);
    EXPECT_EQ(sounds->count(UISounds::DROP), 1);
    EXPECT_EQ(sounds->count(UISounds::NEW_BEST), 1);
    EXPECT_TRUE(screen->bestScoreBox->newLabel->visible());
    ASSERT_EQ(application.bookings.size(), 1U);
    EXPECT_EQ(application.bookings[0].playerNotes, 720);
    EXPECT_EQ(application.bookings[0].unlockedSong, "Brahms' Lullaby");
    frames(UNTIL_BUTTONS);
    EXPECT_EQ(bar->noteItem->label->text(), "720");
    EXPECT_EQ(countComponents<halcyon::AlertDialog>(), 1U) << "the unlock is announced after the count-up";
    EXPECT_EQ(progress().totalGamesPlayed(), games + 1) << "booked once";
    EXPECT_EQ(progress().playerNotes(), 720);
}

TEST_F(GameOverScreenTest, AScoreOfZeroCountsNoGameAndSkipsTheInterstitialButPaysTheCoins) {
    progress().setSongStatus(300, 2, "Ode to Joy", progress().selectedInstrumentId());
    const int games = progress().totalGamesPlayed();
    gameEnded(0, 0, 12);
    auto screen = enter();
    // Even a score of 0 keeps a short count-up of 0.2 seconds, so the screen still passes through
    // the booking like any other game.
    EXPECT_DOUBLE_EQ(screen->scoreTween()->duration(), 0.2);
    frames(UNTIL_BUTTONS);
    ASSERT_TRUE(screen->isBooked());
    EXPECT_EQ(progress().totalGamesPlayed(), games);
    // The counter starts at 2 and stays there. A game without a new best would take it down to 1,
    // but a score of 0 leaves the whole step out.
    EXPECT_EQ(store().interstitialCount(), 2) << "no interstitial step";
    EXPECT_EQ(ads->interstitialCaches, 0);
    EXPECT_EQ(ads->videoCaches, 0);
    // The drop still sounds, but neither the success nor the new best sound follows it.
    EXPECT_EQ(sounds->count(UISounds::DROP), 1);
    EXPECT_EQ(sounds->count(UISounds::SUCCESS_LIGHT), 0);
    EXPECT_EQ(sounds->count(UISounds::NEW_BEST), 0);
    EXPECT_EQ(progress().playerCoins(), 12);
    EXPECT_EQ(progress().playerNotes(), 0);
    EXPECT_EQ(status("Ode to Joy")->bestScore(), 300) << "offered 0, the best stays";
    EXPECT_EQ(status("Ode to Joy")->stars(), 2);
    EXPECT_EQ(screen->scoreTxt->text(), "0");
}

TEST_F(GameOverScreenTest, TheCountUpTakesAThousandPointsASecondWithinItsBounds) {
    struct Case {
        int score;
        double seconds;
    };
    // The time is the score divided by 1000, held between 0.2 and 2.0 seconds: 150 points would
    // take 0.15 and get 0.2, 2500 would take 2.5 and get 2.0.
    for (const Case c : {Case{0, 0.2}, Case{150, 0.2}, Case{500, 0.5}, Case{1500, 1.5}, Case{2500, 2.0}}) {
        SCOPED_TRACE(c.score);
        EXPECT_DOUBLE_EQ(GameOverScreen::countUpDuration(c.score), c.seconds);
    }
    gameEnded(1500, 0, 0);
    auto screen = enter();
    EXPECT_DOUBLE_EQ(screen->scoreTween()->duration(), 1.5);
    const int took = framesUntilBooked(*screen);
    // 1.5 seconds at 60 frames a second are 90 frames, with one frame either way for the step in
    // which the tween ends.
    EXPECT_NEAR(took, 90, 1);
    EXPECT_EQ(screen->scoreTxt->text(), "1500");
    // A ping about every tenth of a second of counting.
    EXPECT_GE(sounds->count(UISounds::PING), 11);
    // 15 is 1.5 seconds in tenths. The lower bound leaves room because a ping can sound only on a
    // frame and may come a little late.
    EXPECT_LE(sounds->count(UISounds::PING), 15);
    // The top bar counts the notes earned up from the old balance.
    auto bar = std::dynamic_pointer_cast<SimpleTopBar>(screen->topBar);
    ASSERT_NE(bar, nullptr);
    // The bar starts its own count at the booking, so it is still on its way here and has arrived
    // 30 frames, or half a second, later.
    EXPECT_NE(bar->noteItem->label->text(), "1500");
    frames(30);
    EXPECT_EQ(bar->noteItem->label->text(), "1500");
}

TEST_F(GameOverScreenTest, TheTopBarShowsTheStarSumWithThisGamesStars) {
    progress().setSongStatus(100, 1, "Frere Jacques", progress().selectedInstrumentId());
    gameEnded(300, 3, 0);
    auto screen = enter();
    auto bar = std::dynamic_pointer_cast<SimpleTopBar>(screen->topBar);
    ASSERT_NE(bar, nullptr);
    // Shows the 1 star from the earlier song at first; the 3 of this game join it after the
    // booking and make 4.
    EXPECT_EQ(bar->starItem->label->text(), "1");
    framesUntilBooked(*screen);
    frames(30);
    EXPECT_EQ(progress().getAmountOfUnlockedStars(), 4);
    EXPECT_EQ(bar->starItem->label->text(), "4");
}

TEST_F(GameOverScreenTest, OnlyAScoreAboveTheBestIsANewBestAndANewBestNeverPacesInterstitials) {
    struct Case {
        int best;
        int score;
        bool newBest;
    };
    for (const Case c :
         {Case{500, 500, false}, Case{500, 501, true}, Case{0, 1, true}, Case{800, 20, false}}) {
        SCOPED_TRACE(std::to_string(c.best) + " then " + std::to_string(c.score));
        // Starts each case from fresh progress, sounds, advertisement counters and bookings, since
        // the checks below compare totals and not differences.
        TearDown();
        SetUp();
        // Equal scores are the edge: 500 after 500 is no new best, 501 is.
        progress().setSongStatus(c.best, 0, "Ode to Joy", progress().selectedInstrumentId());
        gameEnded(c.score, 0, 0);
        auto screen = enter();
        const auto& badge = screen->bestScoreBox->newLabel;
        framesUntilBooked(*screen);
        EXPECT_EQ(badge->visible(), c.newBest);
        if (c.newBest) {
            // Must be read right at the end of the count-up, as the badge shrinks to its normal
            // size in the frames after that.
            EXPECT_GT(badge->scaleX(), 3.5) << "the badge drops in from four times its size";
        }
        frames(UNTIL_BUTTONS);
        EXPECT_DOUBLE_EQ(badge->scaleX(), 1.0);
        EXPECT_EQ(screen->bestScoreBox->bestScoreText->text(), std::to_string(std::max(c.best, c.score)));
        EXPECT_EQ(status("Ode to Joy")->bestScore(), std::max(c.best, c.score));
        EXPECT_EQ(sounds->count(UISounds::NEW_BEST), c.newBest ? 1 : 0);
        EXPECT_EQ(sounds->count(UISounds::SUCCESS_LIGHT), c.newBest ? 0 : 1);
        // A new best leaves the counter at its starting 2 and loads no advertisement. Any other
        // score above 0 counts down to 1 and loads both kinds.
        EXPECT_EQ(store().interstitialCount(), c.newBest ? 2 : 1);
        EXPECT_EQ(ads->interstitialCaches, c.newBest ? 0 : 1);
        EXPECT_EQ(ads->videoCaches, c.newBest ? 0 : 1);
        // The song's leaderboard gets the score just for a new best. Otherwise nothing is sent and
        // the entry stays null.
        const auto songBoard = board(AppData::getInstance().getSongLeaderboardId(1));
        if (c.newBest) {
            EXPECT_EQ(songBoard["best"], c.score);
        } else {
            EXPECT_TRUE(songBoard.is_null()) << songBoard.dump();
        }
        ASSERT_EQ(application.bookings.size(), 1U);
        EXPECT_EQ(application.bookings[0].newBest, c.newBest);
    }
}

TEST_F(GameOverScreenTest, TheSecondGameWithoutANewBestRunsTheInterstitialSlot) {
    // A best of 5000 keeps both games of 40 points from being a new best, so both count towards
    // the interstitial.
    progress().setSongStatus(5000, 0, "Ode to Joy", progress().selectedInstrumentId());
    ads->hasInterstitial = true;
    gameEnded(40, 0, 0);
    enter();
    frames(UNTIL_BUTTONS);
    EXPECT_EQ(store().interstitialCount(), 1);
    EXPECT_EQ(ads->interstitialsShown, 0);
    // The second game runs without a reset in between, because the counter has to carry over: 2,
    // then 1, then 0, where the advertisement shows.
    gameEnded(40, 0, 0);
    enter();
    frames(UNTIL_BUTTONS);
    EXPECT_EQ(ads->interstitialsShown, 1);
    EXPECT_EQ(store().interstitialCount(), Store::AMOUNT_OF_GAMES_BETWEEN_INTERSTITIALS)
        << "the count reached 0, the slot ran and the count started again";
}

TEST_F(GameOverScreenTest, AScoreAbove100GrantsAnotherFreeCoinsVideo) {
    struct Case {
        int score;
        int allowed;
    };
    // The two cases sit on either side of the limit: 100 points grant nothing, 101 raise the
    // allowance from 1 to 2.
    for (const Case c : {Case{100, 1}, Case{101, 2}}) {
        SCOPED_TRACE(c.score);
        TearDown();
        SetUp();
        // Makes sure the reset worked, as the expected totals build on one allowed video.
        ASSERT_EQ(store().videoWatchesAllowed(), 1);
        gameEnded(c.score, 0, 0);
        enter();
        frames(UNTIL_BUTTONS);
        EXPECT_EQ(store().videoWatchesAllowed(), c.allowed);
        EXPECT_EQ(progress().playerNotes(), c.score) << "the notes earned equal the score";
    }
}

TEST_F(GameOverScreenTest, StarsLightOneAfterAnotherUntil1point4SecondsOrAtOnceAt0point7) {
    struct Case {
        int stars;
        std::vector<double> times;
    };
    // Several stars share the 1.4 seconds evenly: with 3 they light at 1.4 / 3, 2.8 / 3 and 1.4,
    // with 5 at steps of 0.28. A single star does not follow this rule and lights at 0.7 instead
    // of 1.4.
    for (const Case& c :
         {Case{3, {0.467, 0.933, 1.4}}, Case{1, {0.7}}, Case{5, {0.28, 0.56, 0.84, 1.12, 1.4}}}) {
        SCOPED_TRACE(c.stars);
        TearDown();
        SetUp();
        // 2000 points give a count-up of 2.0 seconds, longer than the stars need. The last lights
        // at about frame 84 of 120, which leaves time for its pop and sparkle to finish before the
        // final checks.
        gameEnded(2000, c.stars, 0);
        auto screen = enter();
        // -1 stands for a star that was not seen lit; unearned stars must keep it to the end.
        std::vector<int> litAt(ResultStarHud::STARS, -1);
        for (int frame = 1; frame <= 120; ++frame) {
            frames(1);
            for (int i = 0; i < ResultStarHud::STARS; ++i) {
                const auto& star = screen->starHud->star(i);
                // Catches the first frame on which a star is lit. The pop and sparkle are checked
                // in that same frame, because both fade soon afterwards.
                if (litAt[static_cast<std::size_t>(i)] < 0 && star->frame() == ResultStar::LOOK_LIT) {
                    litAt[static_cast<std::size_t>(i)] = frame;
                    EXPECT_TRUE(star->bright->visible()) << "the sparkle shows as the star lights";
                    EXPECT_TRUE(star->bright->isPlaying());
                    EXPECT_GT(star->scaleX(), 1.5) << "it pops from twice its size";
                }
            }
        }
        for (int i = 0; i < ResultStarHud::STARS; ++i) {
            SCOPED_TRACE(i);
            const auto& star = screen->starHud->star(i);
            if (i < c.stars) {
                const double expected = c.times[static_cast<std::size_t>(i)];
                EXPECT_NEAR(GameOverScreen::starLightTime(i, c.stars), expected, 0.0005);
                // The frame number is turned back into seconds. A star can light only on a whole
                // frame, so one and a half frames of difference are allowed.
                EXPECT_NEAR(litAt[static_cast<std::size_t>(i)] / 60.0, expected, 1.5 / 60.0);
                EXPECT_DOUBLE_EQ(star->scaleX(), 1.0);
                EXPECT_FALSE(star->bright->visible()) << "the sparkle played once and hid";
            } else {
                EXPECT_EQ(litAt[static_cast<std::size_t>(i)], -1);
            }
        }
        EXPECT_EQ(sounds->count(UISounds::NEW_STAR), c.stars);
    }
}

TEST_F(GameOverScreenTest, OfTwoAffordableStarSongsOnlyTheFirstIsUnlockedAndAnnounced) {
    const auto instrument = progress().selectedInstrumentId();
    progress().setSongStatus(0, 5, "Twinkle Twinkle Little Star", instrument);
    progress().setSongStatus(0, 5, "Frere Jacques", instrument);
    // Both songs must still be locked at the start, or the unlocking below would show nothing.
    ASSERT_FALSE(status("Brahms' Lullaby")->unlocked);
    ASSERT_FALSE(status("Fur Elise")->unlocked);
    gameEnded(400, 3, 0); // 13 stars in all: both the 6- and the 12-star songs are affordable
    auto screen = enter();
    framesUntilBooked(*screen);
    EXPECT_TRUE(status("Brahms' Lullaby")->unlocked);
    EXPECT_FALSE(status("Fur Elise")->unlocked);
    ASSERT_EQ(application.bookings.size(), 1U);
    EXPECT_EQ(application.bookings[0].unlockedSong, "Brahms' Lullaby");
    // Unlocking spends no stars: the total reported is 5 + 5 + 3 = 13, although a song costing 6
    // was just opened.
    EXPECT_EQ(board(AppData::getInstance().getTotalStarsLeaderboardId())["best"], 13);

    // Announced half a second later.
    frames(28);
    // 28 frames are 0.467 seconds, just short of the half second. The 3 frames that follow bring
    // it to 0.517, so the alert must appear between the two checks.
    EXPECT_EQ(countComponents<halcyon::AlertDialog>(), 0U);
    EXPECT_EQ(sounds->count(UISounds::APPLAUSE), 0);
    frames(3);
    ASSERT_EQ(countComponents<halcyon::AlertDialog>(), 1U);
    EXPECT_EQ(sounds->count(UISounds::APPLAUSE), 1);
    auto dialog = halcyon::StageUIController::getInstance().findComponentByClass<halcyon::AlertDialog>();
    EXPECT_EQ(dialog->txtTitle->text(), "NEW SONG!");
    // The alert turns its whole message to upper case, tags included, so the markup must survive
    // that. The shown text is the same without the tags.
    EXPECT_EQ(dialog->txtMessage->text(),
              "YOU HAVE UNLOCKED:\n<FONT COLOR = '#F5B700'>BRAHMS' LULLABY</FONT>.");
    EXPECT_EQ(dialog->txtMessage->shownText(), "YOU HAVE UNLOCKED:\nBRAHMS' LULLABY.");
    ASSERT_NE(dialog->icon, nullptr);
    EXPECT_EQ(dialog->icon->frame(), 3) << "the reward picture";
    // Closes the alert by hand, so that it is gone before the next game opens the screen again.
    dialog->dispose();

    // The next game unlocks the other one.
    gameEnded(10, 0, 0);
    screen = enter();
    // The game adds no stars, but the 13 kept from before still cover the 12 of the second song.
    // One song opens per game, so its turn comes now.
    framesUntilBooked(*screen);
    EXPECT_TRUE(status("Fur Elise")->unlocked);
    EXPECT_EQ(application.bookings.back().unlockedSong, "Fur Elise");
}

TEST_F(GameOverScreenTest, TheUnlockMessageNamesTheInstrumentOnlyWhenEachHasItsOwnStatus) {
    // The message puts the song name in upper case itself, while the instrument keeps its
    // spelling. Without an instrument the part from the dash to VERSION is left out.
    EXPECT_EQ(GameOverScreen::unlockMessage("Fur Elise", "#F5B700", std::nullopt),
              "YOU HAVE UNLOCKED:\n<font color = '#F5B700'>FUR ELISE</font>.");
    EXPECT_EQ(GameOverScreen::unlockMessage("Fur Elise", "#123456", std::string("Music Box")),
              "YOU HAVE UNLOCKED:\n<font color = '#123456'>FUR ELISE</font> - Music Box VERSION.");
}

// One name to put into the alert, with a label for the failure trace. Most cases have no
// instrument, so the song alone is tested.
struct HostileName {
    const char* label;
    std::string song;
    std::optional<std::string> instrument;
};

// Names come from the configuration: whatever they hold is shown as written, in the one
// highlight colour, and never recolours, closes or breaks the alert.
TEST_F(GameOverScreenTest, NamesInTheUnlockAlertAreEscaped) {
    const HostileName cases[] = {
        {"a span of another colour", "Evil</font><font color='#FF0000'>Red", std::nullopt},
        {"a closing tag", "Song</font>", std::nullopt},
        {"a line break", "Two<br>Lines", std::nullopt},
        {"a new line", "Two\nLines", std::nullopt},
        {"markup in the instrument", "Plain", std::string("<font color='#00FF00'>Harp</font>")},
        {"plain text with brackets", "a < b > c", std::nullopt},
    };
    // Takes out the word joiner U+2060, three bytes in UTF-8, which has no width and is not seen
    // by the player. Without this, a text that looks right would differ from the expected one.
    const auto visible = [](std::string text) {
        for (std::size_t at; (at = text.find("\xe2\x81\xa0")) != std::string::npos;) {
            text.erase(at, 3);
        }
        return text;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string message = GameOverScreen::unlockMessage(c.song, "#F5B700", c.instrument);
        // Follows the path of a real alert: the message is turned to upper case first and its
        // markup is read afterwards, so the escaping has to hold in upper case too.
        const auto parsed = platform::RichText::parse(halcyon::AlertDialog::toUpper(message));
        std::string upperSong = halcyon::AlertDialog::toUpper(c.song);
        // A new line in a name is shown as a space, so a name cannot add lines to the alert.
        std::replace(upperSong.begin(), upperSong.end(), '\n', ' ');
        const std::string expected =
            "YOU HAVE UNLOCKED:\n" + upperSong +
            (c.instrument ? " - " + halcyon::AlertDialog::toUpper(*c.instrument) + " VERSION."
                          : std::string("."));
        EXPECT_EQ(visible(parsed.text), expected);
        // One coloured run is the sign that no tag from a name took effect. Markup in a name has
        // to turn up as plain characters in the text instead.
        ASSERT_EQ(parsed.runs.size(), 1U) << "only the song name is coloured";
        EXPECT_EQ(parsed.runs[0].color, 0xF5B700U);
        // The run gives begin and end positions in the parsed text, so the cut is end minus begin
        // long. It must cover the song name exactly, without the words around it.
        EXPECT_EQ(
            visible(parsed.text.substr(parsed.runs[0].begin, parsed.runs[0].end - parsed.runs[0].begin)),
            upperSong);
    }
}

TEST_F(GameOverScreenTest, TheButtonsTakeNoTapUntilTheirBarHasArrived) {
    gameEnded(300, 0, 0);
    auto screen = enter();
    const auto& play = screen->bottomHud->playBtn;
    framesUntilBooked(*screen);
    // Sliding in, on screen but not yet arrived (the delay and the slide take 33 frames).
    frames(26);
    // These two conditions make the tap meaningful: the button must be where a player could hit
    // it, yet still below its resting place.
    ASSERT_TRUE(onScreen(*play));
    ASSERT_GT(screen->bottomHud->y(), GameOverScreen::BAR_Y);
    tap(play);
    EXPECT_EQ(application.gamesOpened, 0);
    EXPECT_EQ(sounds->count(UISounds::BUTTON_CLICK), 0);
    // 26 + 10 = 36 frames lie past the 33 that the delay and the slide take, so the bar now rests
    // and the same tap has to work.
    frames(10);
    EXPECT_DOUBLE_EQ(screen->bottomHud->y(), GameOverScreen::BAR_Y);
    EXPECT_TRUE(screen->isActive);
    tap(play);
    EXPECT_EQ(application.gamesOpened, 1);
    EXPECT_EQ(sounds->count(UISounds::BUTTON_CLICK), 1);
}

TEST_F(GameOverScreenTest, PlayReopensTheGameOnlyWhenASongWasSelectedInThisLaunch) {
    struct Case {
        bool selected;
        const char* button;
        int games;
        int home;
    };
    // Play needs a song selected in this launch; after a recovery it leads home instead. The menu
    // button leads home even when a song was selected.
    for (const Case c :
         {Case{true, "playBtn", 1, 0}, Case{false, "playBtn", 0, 1}, Case{true, "menuBtn", 0, 1}}) {
        SCOPED_TRACE(std::string(c.button) + (c.selected ? " after a selection" : " after a recovery"));
        TearDown();
        SetUp();
        // The last argument says whether the song was selected in this launch.
        gameEnded(120, 1, 0, c.selected);
        auto screen = enter();
        frames(UNTIL_BUTTONS);
        tap(screen->bottomHud->getPart(c.button));
        EXPECT_EQ(application.gamesOpened, c.games);
        EXPECT_EQ(application.homeOpened, c.home);
        EXPECT_EQ(sounds->count(UISounds::BUTTON_CLICK), 1);
    }
}

TEST_F(GameOverScreenTest, AGameIsBookedOnceAndPlayPressedTwiceLeavesOnce) {
    gameEnded(300, 1, 5);
    auto screen = enter();
    frames(UNTIL_BUTTONS);
    const auto& play = screen->bottomHud->playBtn;
    const auto b = play->boundsIn(nullptr);
    // The centre is worked out before the first press, since all presses must land on the same
    // point even if the first one starts to close the screen.
    const platform::Point centre{b.x + b.width / 2.0, b.y + b.height / 2.0};
    // Twice within one frame, then once more.
    input->mouseDown(centre);
    input->mouseUp(centre);
    input->mouseDown(centre);
    input->mouseUp(centre);
    // No frame ran between the two presses, so the screen must refuse the second one at once and
    // cannot leave that to its next update. The later tap checks that it stays closed to input.
    frames(1);
    tap(play);
    frames(UNTIL_BUTTONS);
    EXPECT_EQ(application.gamesOpened, 1);
    EXPECT_EQ(sounds->count(UISounds::BUTTON_CLICK), 1);
    EXPECT_EQ(application.bookings.size(), 1U);
    EXPECT_EQ(progress().playerCoins(), 5);
    EXPECT_EQ(progress().playerNotes(), 300);
    EXPECT_EQ(sounds->count(UISounds::DROP), 1);
}

TEST_F(GameOverScreenTest, ShareSendsTheScoreWithAPictureAndStaysOnTheResults) {
    gameEnded(1234, 2, 0);
    auto screen = enter();
    frames(UNTIL_BUTTONS);
    tap(screen->bottomHud->shareBtn);
    const auto& social = halcyon::SocialBridge::getInstance();
    ASSERT_FALSE(social.lastSharedPicture().empty());
    EXPECT_TRUE(std::filesystem::exists(social.lastSharedPicture()));
    // The shared words lie beside the picture in a file of the same name ending in .txt, so the
    // path is made from the picture's.
    std::filesystem::path text = social.lastSharedPicture();
    text.replace_extension(".txt");
    std::ifstream in(text);
    std::stringstream body;
    body << in.rdbuf();
    // Compares the whole file, so score, song title and the line break before and after the link
    // must all match.
    EXPECT_EQ(
        body.str(),
        "I've just scored 1234 on Ode to Joy. Can you beat me? #KeyRush\nhttps://example.org/keyrush\n");
    EXPECT_EQ(sounds->count(UISounds::BUTTON_CLICK), 1);
    // Play must still work after sharing, so sharing may not use up the single way out that the
    // other buttons take.
    tap(screen->bottomHud->playBtn);
    EXPECT_EQ(application.gamesOpened, 1) << "sharing is no way out";
}

} // namespace
} // namespace keyrush::testing
