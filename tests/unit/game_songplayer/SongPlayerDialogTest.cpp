/*
 * Drives the song player dialog with simulated taps and hand-stepped time, then checks its labels,
 * buttons, progress bar and the notes that reach a recording player. A typical test opens the
 * dialog, answers the pending sample loads with loadSamples and lets time pass with seconds or
 * frames. Two things must come together before a note sounds: the samples are loaded and playing
 * has been asked for, and many tests pull these two apart. Tests that work through a table call
 * TearDown and SetUp for each row, so clock, unlocked songs and recorded calls start afresh.
 */
#include "PlayerHarness.hpp"

#include "framework/display/ui/RoundButton.hpp"
#include "game/config/UISounds.hpp"
#include "game/menus/AnimatedBackground.hpp"
#include "platform/time/Timer.hpp"

#include <cmath>

namespace keyrush::testing {
namespace {

using halcyon::RoundButton;

class SongPlayerDialogTest : public PlayerHarness {
protected:
    // Opens on the song, loads its samples and presses play.
    std::shared_ptr<SongPlayerDialog> playing(const std::string& name) {
        // The order matters: the dialog opens on the song selected beforehand, and its buttons
        // ignore taps until the samples are in.
        select(name);
        auto dialog = openPlayer();
        loadSamples();
        tap(dialog->btnPlay);
        return dialog;
    }
    // A dialog without a song gives "(none)", so the comparison fails with a readable message
    // instead of the test dereferencing null.
    static std::string current(const SongPlayerDialog& d) {
        return d.currentSongStatus ? d.currentSongStatus->songName : std::string("(none)");
    }
    // Reads the icon the user sees. Tests check it beside playerEnabled, because the icon and the
    // running state could drift apart.
    static bool showsPause(const SongPlayerDialog& d) {
        return d.btnPlay->icon->frame() == RoundButton::ICON_PAUSE;
    }
};

TEST_F(SongPlayerDialogTest, OpensOnTheSelectedSongDimmedUntilItsSamplesLoadAndDoesNotPlayByItself) {
    auto dialog = openPlayer();
    EXPECT_EQ(dialog->songTitle->text(), "LONG SONG");
    EXPECT_EQ(dialog->instrumentDescription->text(), "GRAND PIANO");
    EXPECT_EQ(dialog->disco->displayingAlbum, 1);
    // The song has 480 ticks, and 480 x 125 ms = 60000 ms, which is the "01:00" expected below.
    EXPECT_EQ(dialog->millisecondsPerTick, 125);
    EXPECT_EQ(dialog->totalTime->text(), "01:00");
    EXPECT_EQ(dialog->currentTime->text(), "00:00");
    EXPECT_TRUE(loadingShown());
    for (const auto& b : std::vector<std::shared_ptr<platform::DisplayObject>>{
             dialog->btnPlay, dialog->btnNext, dialog->btnPrevious, dialog->btnLoop, dialog->btnReset}) {
        EXPECT_DOUBLE_EQ(b->alpha(), SongPlayerDialog::DISABLED_ALPHA) << b->name();
    }
    tap(dialog->btnNext); // dimmed: ignored
    EXPECT_EQ(current(*dialog), LONG_SONG);

    loadSamples();
    EXPECT_FALSE(loadingShown());
    EXPECT_TRUE(dialog->isCurrentSongCached);
    EXPECT_DOUBLE_EQ(dialog->btnPlay->alpha(), 1.0);
    EXPECT_DOUBLE_EQ(dialog->btnLoop->alpha(), SongPlayerDialog::SIDE_BUTTON_ALPHA);
    EXPECT_DOUBLE_EQ(dialog->btnOK->alpha(), 1.0);
    // One second is eight ticks of 125 ms, so a dialog that started by itself would show "00:01"
    // and would have sounded its first note.
    seconds(1.0);
    EXPECT_FALSE(dialog->playerEnabled());
    EXPECT_TRUE(player->plays.empty());
    EXPECT_EQ(dialog->currentTime->text(), "00:00");
}

TEST_F(SongPlayerDialogTest, ALongTitleStaysOnOneLineAboveTheInstrument) {
    auto dialog = openPlayer();
    for (const char* title :
         {"LONG SONG", "TWINKLE TWINKLE LITTLE STAR", "A TITLE FAR TOO LONG FOR ANY CARD AT ALL"}) {
        SCOPED_TRACE(title);
        dialog->songTitle->setText(title);
        // Both boxes are measured in the dialog's own coordinates; otherwise their y values could
        // not be compared.
        const auto titleBox = dialog->songTitle->boundsIn(dialog.get());
        const auto instrumentBox = dialog->instrumentDescription->boundsIn(dialog.get());
        EXPECT_LE(titleBox.y + titleBox.height, instrumentBox.y);
        // The half unit is slack for measured text; the limit itself is 600.
        EXPECT_LE(titleBox.width, 600.0 + 0.5);
    }
}

TEST_F(SongPlayerDialogTest, ElapsedTimeAndBarFollowTheTicksOf480At125Milliseconds) {
    auto dialog = playing(LONG_SONG);
    ASSERT_TRUE(dialog->playerEnabled());
    ASSERT_TRUE(showsPause(*dialog));
    struct Case {
        int ticks;
        const char* elapsed;
        double bar;
    };
    // Elapsed time is cut to whole seconds, not rounded: 479 ticks are 59875 ms and still read
    // "00:59". The bar is the plain share of ticks, so 240 of 480 gives 0.5.
    const std::vector<Case> cases = {
        {1, "00:00", 1.0 / 480.0},
        {8, "00:01", 8.0 / 480.0},
        {240, "00:30", 0.5},
        {479, "00:59", 479.0 / 480.0},
    };
    int reached = 0;
    for (const auto& c : cases) {
        // Time adds up across the rows, so only the difference is played: from tick 8 to tick 240
        // is 232 x 0.125 = 29 seconds.
        seconds((c.ticks - reached) * 0.125);
        reached = c.ticks;
        SCOPED_TRACE(std::to_string(c.ticks) + " ticks");
        EXPECT_DOUBLE_EQ(dialog->timeElapsed, c.ticks * 125.0);
        EXPECT_EQ(dialog->currentTime->text(), c.elapsed);
        EXPECT_NEAR(dialog->progressBar->scaleX(), c.bar, 1e-12);
        EXPECT_EQ(dialog->totalTime->text(), "01:00");
    }
    // One note per whole note: 30 notes over 480 ticks, so 479 ticks have sounded 30.
    EXPECT_EQ(player->plays.size(), 30U);
}

TEST_F(SongPlayerDialogTest, EachNoteIsHandedTheMomentItsTickFellDueNotItsFrame) {
    for (const double fps : {60.0, 30.0}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(fps)) + " frames per second");
        // The framework has already run SetUp once, so each pass first tears down and then builds
        // a fresh clock and player for its frame rate.
        TearDown();
        SetUp();
        select(LONG_SONG);
        auto dialog = openPlayer();
        loadSamples();
        frames(1, fps); // an arbitrary moment inside a frame: the timer counts from the tap
        // Moves the clock 3.7 ms without running a frame, so the tap falls between two frames and
        // the ticks do not line up with them.
        clock.advance(0.0037);
        tap(dialog->btnPlay);
        ASSERT_TRUE(dialog->timer);
        // The timer's next due time less one period is the moment it started counting. Dividing by
        // 1000 turns it into seconds, the unit of startSeconds.
        const double start =
            static_cast<double>(dialog->timer->nextDueMs() - dialog->timer->periodMs()) / 1000.0;
        seconds(10.0, fps);
        // Ten seconds are 80 ticks. Notes start at ticks 1, 17, 33, 49 and 65, which makes five;
        // the sixth would start at tick 81.
        ASSERT_GE(player->plays.size(), 5U);
        for (std::size_t n = 0; n < player->plays.size(); ++n) {
            // Has to be an ASSERT: the optional is dereferenced below, which is undefined when it
            // is empty.
            ASSERT_TRUE(player->plays[n].startSeconds) << "note " << n << " without its moment";
            // Whole notes: note n starts at tick 16 n + 1.
            const double ideal = start + (16.0 * static_cast<double>(n) + 1.0) * 0.125;
            // A frame lasts about 16.7 or 33.3 ms, so a note stamped with its frame's time would
            // miss this tolerance by far. Note 2, for example, is due at start + 33 x 0.125 =
            // start + 4.125 s.
            EXPECT_NEAR(*player->plays[n].startSeconds, ideal, 1e-9) << "note " << n;
        }
    }
}

TEST_F(SongPlayerDialogTest, AtTheEndOfASong) {
    struct Case {
        const char* label;
        std::vector<std::string> unlocked;
        const char* from;
        bool loop;
        bool android;
        const char* then;
        bool playsBySelf;
    };
    // The columns "then" and "playsBySelf" are separate because moving on and playing on are
    // separate: on Android the next song is chosen but waits for a tap.
    const std::vector<Case> cases = {
        {"loop off: the next unlocked song", {SONG_A, SONG_C}, SONG_A, false, false, SONG_C, true},
        {"loop off: from the last song round to the first",
         {LONG_SONG, SONG_B, SONG_C},
         SONG_C,
         false,
         false,
         LONG_SONG,
         true},
        {"loop on: the same song again", {SONG_A, SONG_B}, SONG_A, true, false, SONG_A, true},
        {"loop off on Android: the next song, stopped", {SONG_A, SONG_B}, SONG_A, false, true, SONG_B, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TearDown();
        if (c.android) {
            setUpWith("Linux 5.10 aarch64", "AND 50,0,0");
        } else {
            SetUp();
        }
        setUnlocked(c.unlocked);
        auto dialog = playing(c.from);
        if (c.loop) {
            tap(dialog->btnLoop);
            EXPECT_EQ(dialog->btnLoop->frame(), SongPlayerDialog::LOOP_ON);
        }
        // Counted once the first song is loaded, so that a looping song can be shown to reuse its
        // samples.
        const auto loadsBefore = player->loads.size();
        seconds(0.125 * 3 + 0.05); // 2 ticks of the note, then the tick that finds the end
        EXPECT_EQ(current(*dialog), c.then);
        EXPECT_EQ(dialog->currentTime->text(), "00:00");
        EXPECT_DOUBLE_EQ(dialog->progressBar->scaleX(), 0.0);
        EXPECT_FALSE(dialog->playerEnabled()) << "a pause while the next song gets ready";
        seconds(0.5); // the record's bounce, or the 0.4 s pause of a restart
        if (c.loop) {
            EXPECT_EQ(player->loads.size(), loadsBefore) << "a restart loads nothing again";
            EXPECT_TRUE(dialog->playerEnabled());
            EXPECT_TRUE(showsPause(*dialog));
            // The remaining checks are about loading another song, which a restart does not do.
            continue;
        }
        if (c.playsBySelf) {
            EXPECT_TRUE(loadingShown());
        } else {
            EXPECT_FALSE(loadingShown());
            EXPECT_DOUBLE_EQ(dialog->btnNext->alpha(), 1.0) << "ready for a tap";
        }
        // Taken before the loads are answered, so the last check counts only notes of the new song
        // and not those of the one that ended.
        const auto plays = player->plays.size();
        loadSamples();
        EXPECT_EQ(dialog->playerEnabled(), c.playsBySelf);
        EXPECT_EQ(showsPause(*dialog), c.playsBySelf);
        seconds(0.1);
        EXPECT_EQ(player->plays.size() > plays, c.playsBySelf);
    }
}

TEST_F(SongPlayerDialogTest, PreviousAndNextSkipLockedSongsAndWrapAtBothEnds) {
    struct Case {
        const char* label;
        std::vector<std::string> unlocked;
        const char* from;
        bool forward;
        const char* then;
    };
    // The rows rely on the catalogue order LONG_SONG, SONG_A, SONG_B, SONG_C. With a single
    // unlocked song the search wraps round to where it began, and the song is treated as newly
    // chosen.
    const std::vector<Case> cases = {
        {"next skips a locked song", {LONG_SONG, SONG_B}, LONG_SONG, true, SONG_B},
        {"next from the last wraps to the first", {LONG_SONG, SONG_C}, SONG_C, true, LONG_SONG},
        {"previous from the first wraps to the last", {LONG_SONG, SONG_C}, LONG_SONG, false, SONG_C},
        {"previous skips locked songs", {SONG_A, SONG_C}, SONG_C, false, SONG_A},
        {"one unlocked song: next reloads it", {SONG_B}, SONG_B, true, SONG_B},
        {"one unlocked song: previous reloads it", {SONG_B}, SONG_B, false, SONG_B},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        setUnlocked(c.unlocked);
        auto dialog = playing(c.from);
        seconds(0.1);
        tap(c.forward ? dialog->btnNext : dialog->btnPrevious);
        EXPECT_EQ(current(*dialog), c.then);
        EXPECT_EQ(dialog->currentTime->text(), "00:00");
        // Holds even when the song is the same as before: changing song always drops the cached
        // state.
        EXPECT_FALSE(dialog->isCurrentSongCached);
        // Read straight after the tap, while the record is still within a tenth of its largest
        // size; the last check of the loop wants it back at exactly 1.0.
        EXPECT_GT(dialog->disco->scaleX(), 1.0 + SongPlayerDialog::BOUNCE_GROWTH * 0.9)
            << "the record bounces";
        // Counted after the tap, yet the number must still grow, so the loading begins later than
        // the tap itself.
        const auto loads = player->loads.size();
        seconds(0.5);
        EXPECT_TRUE(loadingShown()) << "the wish to play carries over";
        loadSamples();
        EXPECT_GT(player->loads.size(), loads) << "the song's samples are loaded again";
        EXPECT_TRUE(dialog->playerEnabled());
        EXPECT_DOUBLE_EQ(dialog->disco->scaleX(), 1.0);
    }
}

TEST_F(SongPlayerDialogTest, PauseThenNextLeavesTheNewSongStoppedUntilPlayLoadsIt) {
    setUnlocked({LONG_SONG, SONG_A});
    auto dialog = playing(LONG_SONG);
    seconds(0.5);
    // Pausing by button gives up the wish to play, which is why the next song stays stopped. Being
    // sent to the background, tested further down, keeps that wish.
    tap(dialog->btnPlay); // pause
    EXPECT_FALSE(dialog->playerEnabled());
    EXPECT_FALSE(showsPause(*dialog));
    tap(dialog->btnNext);
    seconds(0.5);
    EXPECT_EQ(current(*dialog), SONG_A);
    EXPECT_FALSE(loadingShown());
    EXPECT_FALSE(dialog->playerEnabled());
    EXPECT_FALSE(dialog->isCurrentSongCached);
    // Play is at full strength although nothing is loaded, since tapping it is what starts the
    // loading.
    EXPECT_DOUBLE_EQ(dialog->btnPlay->alpha(), 1.0);

    tap(dialog->btnPlay);
    EXPECT_TRUE(loadingShown());
    EXPECT_FALSE(dialog->playerEnabled());
    loadSamples();
    EXPECT_FALSE(loadingShown());
    EXPECT_TRUE(dialog->playerEnabled());
    EXPECT_TRUE(showsPause(*dialog));
}

TEST_F(SongPlayerDialogTest, RestartStartsAgainFromZeroAfterAPauseWithoutLoading) {
    auto dialog = playing(LONG_SONG);
    seconds(2.0);
    const auto loads = player->loads.size();
    tap(dialog->btnReset);
    EXPECT_EQ(dialog->currentTime->text(), "00:00");
    EXPECT_FALSE(dialog->playerEnabled());
    EXPECT_DOUBLE_EQ(dialog->btnPlay->alpha(), SongPlayerDialog::DISABLED_ALPHA);
    // Checking at 0.3 s and again at 0.5 s brackets the 0.4 s pause before a restart.
    seconds(0.3);
    EXPECT_FALSE(dialog->playerEnabled());
    seconds(0.2);
    EXPECT_TRUE(dialog->playerEnabled());
    EXPECT_DOUBLE_EQ(dialog->btnPlay->alpha(), 1.0);
    EXPECT_EQ(player->loads.size(), loads);
    // Play resumed about 0.4 s after the tap, so roughly 0.225 s have run by now: one tick of 125
    // ms, with room for a second.
    seconds(0.125);
    EXPECT_GE(dialog->timeElapsed, 125.0);
    EXPECT_LE(dialog->timeElapsed, 250.0) << "counted from 00:00 again, not from 00:02";
}

TEST_F(SongPlayerDialogTest, WithSoundEffectsOffThePlayerRunsSilently) {
    Store::getInstance().setAudioEnabled(false);
    auto dialog = playing(LONG_SONG);
    const double angle = dialog->disco->rotation();
    seconds(4.0);
    EXPECT_EQ(dialog->currentTime->text(), "00:04");
    // Four seconds are 32 of the 480 ticks, the same share as 4 of 60 seconds. Time and bar
    // therefore follow the ticks and not the sound.
    EXPECT_NEAR(dialog->progressBar->scaleX(), 4.0 / 60.0, 1e-12);
    EXPECT_NE(dialog->disco->rotation(), angle) << "the record turns";
    EXPECT_TRUE(player->plays.empty());
    EXPECT_FALSE(player->loads.empty()) << "the samples are still loaded";
}

TEST_F(SongPlayerDialogTest, TheRecordTurnsAThirdOfADegreeAMillisecondAndStopsUpright) {
    auto dialog = playing(LONG_SONG);
    frames(1); // the first frame only takes the time
    const double before = dialog->disco->rotation();
    frames(3); // 50 ms
    // 50 ms at a third of a degree each are about 16.67 degrees; the tolerance of half a degree
    // equals 1.5 ms of turning.
    EXPECT_NEAR(dialog->disco->rotation() - before, 50.0 / 3.0, 0.5);
    tap(dialog->btnPlay);
    // Leaves time for the record to settle after the pause. It must end on exactly zero, hence the
    // strict comparison.
    seconds(0.4);
    EXPECT_DOUBLE_EQ(dialog->disco->rotation(), 0.0);
}

TEST_F(SongPlayerDialogTest, GoingToTheBackgroundSilencesButKeepsTheWishToPlay) {
    setUnlocked({LONG_SONG, SONG_A});
    auto dialog = playing(LONG_SONG);
    seconds(0.5);
    dialog->stopForBackground();
    EXPECT_FALSE(dialog->playerEnabled());
    EXPECT_FALSE(showsPause(*dialog));
    // The intent is kept apart from the running state: the player is stopped, but this flag lets
    // the next song start once it is loaded.
    EXPECT_TRUE(dialog->wasPlayingBeforeAnimation);
    const auto plays = player->plays.size();
    // Three seconds are 24 ticks. A note starts every 16, so a song still running would have added
    // at least one.
    seconds(3.0);
    EXPECT_EQ(player->plays.size(), plays);
    tap(dialog->btnNext);
    seconds(0.5);
    loadSamples();
    EXPECT_TRUE(dialog->playerEnabled()) << "the next song plays once ready";
}

TEST_F(SongPlayerDialogTest, ButtonsPressAsTheirKindAndClickWhenSelected) {
    auto dialog = openPlayer();
    loadSamples();
    struct Case {
        std::shared_ptr<platform::DisplayObject> button;
        double pressedScale;
    };
    for (const auto& c : std::vector<Case>{
             {dialog->btnNext, 1.0}, {dialog->btnLoop, 0.9}, {dialog->btnReset, 0.9}, {dialog->btnOK, 0.9}}) {
        SCOPED_TRACE(c.button->name());
        // Taken before the press, because a shrinking button changes its own bounds.
        const auto b = c.button->boundsIn(nullptr);
        const platform::Point p{b.x + b.width / 2.0, b.y + b.height / 2.0};
        input->mouseDown(p);
        EXPECT_DOUBLE_EQ(c.button->scaleX(), c.pressedScale);
        input->mouseMove({p.x + 400.0, p.y + 400.0});
        input->mouseUp({p.x + 400.0, p.y + 400.0}); // released elsewhere: nothing selected
        frames(1);
        EXPECT_DOUBLE_EQ(c.button->scaleX(), 1.0);
    }
    // None of the four presses was released on its button, so no click may have sounded. The tap
    // that follows is the first full selection.
    EXPECT_TRUE(effects->played.empty());
    tap(dialog->btnLoop);
    ASSERT_EQ(effects->played.size(), 1U);
    EXPECT_EQ(effects->played[0], UISounds::BUTTON_CLICK);
}

TEST_F(SongPlayerDialogTest, OkClosesAndTheMusicStopsWithIt) {
    auto dialog = playing(LONG_SONG);
    seconds(1.0);
    tap(dialog->btnOK);
    EXPECT_EQ(halcyon::StageUIController::getInstance().findComponentByClass<SongPlayerDialog>(), nullptr);
    const auto plays = player->plays.size();
    // The test still holds the closed dialog, so its time can be read. A value that stands still
    // shows that the ticking ended, not merely the sound.
    const double elapsed = dialog->timeElapsed;
    seconds(5.0);
    EXPECT_EQ(player->plays.size(), plays);
    EXPECT_DOUBLE_EQ(dialog->timeElapsed, elapsed);
    EXPECT_EQ(SongPlayerDialog::open()->currentSongStatus->songName, LONG_SONG) << "and it opens again";
}

TEST_F(SongPlayerDialogTest, TheDumpSwitchPrintsEveryNoteAndTheEnd) {
    std::vector<std::string> lines;
    // The output is static and outlives the dialog, while the lambda refers to a local vector.
    SongPlayerDialog::setDumpOutput([&lines](const std::string& line) { lines.push_back(line); });
    setUnlocked({SONG_A});
    auto dialog = playing(SONG_A);
    seconds(0.125 * 3 + 0.05);
    // Reset ahead of the ASSERT, which leaves the test at once on failure and would otherwise
    // leave the output pointing at a destroyed vector.
    SongPlayerDialog::setDumpOutput({});
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0], "[SongPlayer] Track 0 did play note: l8o4g");
    EXPECT_EQ(lines[1], "[SongPlayer] Song Completed!");
}

TEST_F(SongPlayerDialogTest, TheDriftingBackgroundStaysStillWhileThePlayerIsOpen) {
    auto background = std::make_shared<AnimatedBackground>();
    halcyon::StageUIController::getInstance().addBackground(background);
    frames(2);
    // Without this precondition, finding the background disabled after opening would prove
    // nothing.
    ASSERT_TRUE(background->enabled());
    auto dialog = openPlayer();
    EXPECT_FALSE(background->enabled());
    loadSamples();
    tap(dialog->btnOK);
    EXPECT_TRUE(background->enabled());
}

TEST_F(SongPlayerDialogTest, OpeningTwiceKeepsOnePlayer) {
    auto first = SongPlayerDialog::open();
    auto second = SongPlayerDialog::open();
    EXPECT_EQ(first, second);
    std::size_t shown = 0;
    for (const auto& c : halcyon::StageUIController::getInstance().components()) {
        // Equal pointers alone would not rule out a second dialog among the stage's components, so
        // those are counted too.
        shown += std::dynamic_pointer_cast<SongPlayerDialog>(c) ? 1U : 0U;
    }
    EXPECT_EQ(shown, 1U);
}

} // namespace
} // namespace keyrush::testing
