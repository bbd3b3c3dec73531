/*
 * Drives a SongController by hand, one onTick per clock tick, and checks which notes it reports at
 * which call and when it reports the end. Songs come from short note texts, and runClock records
 * each call as a line of text, so timing can be compared as a list. Other tests call the
 * controller directly to cover missing callbacks, a callback that replaces the controller, and a
 * song rebuilt while it plays. The last one steps a single TrackController.
 */
#include "game/music/SongController.hpp"

#include "tests/unit/game_music/MusicTestSupport.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace keyrush {
namespace {

// Every call of the clock up to and including the first end report, as text:
// "1: 0:l8o4c 1:l4o4e" and a trailing " END" on the call that reported the end.
std::vector<std::string> runClock(const Song& song, int extraCalls = 0) {
    SongController controller(song);
    std::vector<std::string> calls;
    std::string current;
    int ends = 0;
    controller.setCallbacks(
        [&current](int track, const Note& note) {
            current += std::string(" ") + std::to_string(track) + ":" + note.getSerial();
        },
        [&ends, &current] {
            ++ends;
            current += " END";
        });
    // extraCalls is only counted down once an end was seen, because the || stops early before
    // that. The cap of 10000 keeps a controller that never ends from hanging the test.
    for (int call = 1; call < 10000 && (ends == 0 || extraCalls-- > 0); ++call) {
        current = std::to_string(call) + ":";
        controller.onTick();
        calls.push_back(current);
    }
    return calls;
}

TEST(SongControllerTest, ReportsNotesAtTheirStartAndTheEnd) {
    const auto song = test::makeSong("l8cd", std::string("l4e"));
    // An eighth lasts 2 ticks, so c starts at call 1, d at call 3, and the end comes at call 5,
    // one after the 4 ticks of the song.
    const std::vector<std::string> expected{"1: 0:l8o4c 1:l4o4e", "2:", "3: 0:l8o4d", "4:", "5: END"};
    EXPECT_EQ(runClock(*song), expected);
    EXPECT_EQ(song->lengthInTicks, 4);
}

TEST(SongControllerTest, EndComesAtCallLengthPlusOne) {
    const char* texts[] = {"l8 c d e", "l1 c", "l16 c r c", "l4. c l8 d", "l2. r"};
    for (const char* text : texts) {
        // The second voice lasts a single tick, so the first one sets the length: "l4. c l8 d" has
        // 6 + 2 = 8 ticks and ends at call 9.
        const auto song = test::makeSong(text, std::string("l16 g"));
        const auto calls = runClock(*song);
        EXPECT_EQ(static_cast<int>(calls.size()), song->lengthInTicks + 1) << text;
        EXPECT_NE(calls.back().find("END"), std::string::npos) << text;
    }
}

TEST(SongControllerTest, EndIsReportedAgainAtEveryLaterCall) {
    const auto song = test::makeSong("l8 c");
    const std::vector<std::string> expected{"1: 0:l8o4c", "2:", "3: END", "4: END", "5: END"};
    EXPECT_EQ(runClock(*song, 2), expected);
}

TEST(SongControllerTest, AnEmptyMainTrackEndsAtTheFirstCall) {
    const auto song = test::makeSong("");
    EXPECT_EQ(runClock(*song), std::vector<std::string>{"1: END"});
}

TEST(SongControllerTest, AnEmptyTrackDoesNotHoldTheEndBack) {
    const auto song = test::makeSong("l16 c", std::string(""), {""});
    const std::vector<std::string> expected{"1: 0:l16o4c", "2: END"};
    EXPECT_EQ(runClock(*song), expected);
}

TEST(SongControllerTest, AZeroTickNoteLastsOneCall) {
    const auto song = test::makeSong("c l8 d");
    // Without a length code c has 0 ticks but still takes up call 1, which pushes d to call 2 and
    // the end to call 4, although the notes add up to only 2 ticks.
    const std::vector<std::string> expected{"1: 0:lo4c", "2: 0:l8o4d", "3:", "4: END"};
    EXPECT_EQ(runClock(*song), expected);
}

TEST(SongControllerTest, RestsAreReportedLikeNotes) {
    const auto song = test::makeSong("l16 r c");
    const std::vector<std::string> expected{"1: 0:l16o4r", "2: 0:l16o4c", "3: END"};
    EXPECT_EQ(runClock(*song), expected);
}

TEST(SongControllerTest, RunsWithoutCallbacks) {
    const auto song = test::makeSong("l8 c");
    SongController controller(*song);
    for (int call = 0; call < 5; ++call) {
        controller.onTick();
    }
    EXPECT_TRUE(controller.trackControllers.front().isFinished());
}

TEST(SongControllerTest, TheEndCallbackMayReplaceTheController) {
    const auto song = test::makeSong("l16 c");
    auto controller = std::make_unique<SongController>(*song);
    int passes = 0;
    // Declared before it is assigned because the lambda captures it by reference and hands it to
    // the next controller.
    std::function<void()> restart;
    restart = [&] {
        ++passes;
        // This destroys the controller whose onTick is still running, so onTick must not touch its
        // members after the callback returns and must keep the callable alive while it runs.
        controller = std::make_unique<SongController>(*song);
        controller->setCallbacks(nullptr, restart);
    };
    controller->setCallbacks(nullptr, restart);
    for (int call = 0; call < 6; ++call) {
        controller->onTick();
    }
    // One sixteenth ends at the second call, so six calls complete three passes.
    EXPECT_EQ(passes, 3);
}

TEST(SongControllerTest, KeepsItsTracksWhenTheSongIsRebuilt) {
    auto song = test::makeSong("l8 c d");
    SongController controller(*song);
    std::vector<std::string> heard;
    controller.setCallbacks([&heard](int, const Note& note) { heard.push_back(note.getSerial()); });
    // The controller has to hold on to the tracks it started with: the old c and d are heard, not
    // the new e.
    song->initWithRawData("l8 e", std::nullopt, {}, std::nullopt);
    for (int call = 0; call < 4; ++call) {
        controller.onTick();
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"l8o4c", "l8o4d"}));
}

TEST(TrackControllerTest, WalksTheNotes) {
    const auto song = test::makeSong("l8 c l4 d");
    TrackController controller(song->tracks.front());
    EXPECT_EQ(controller.getCurrentNote()->getSerial(), "l8o4c");
    // nextNote loads the ticks of the note it starts and moves currentNote past it, so
    // getCurrentNote gives the note still to come.
    controller.nextNote();
    EXPECT_EQ(controller.remainingTicks, 2);
    EXPECT_EQ(controller.currentNote, 1);
    controller.nextNote();
    EXPECT_EQ(controller.remainingTicks, 4);
    EXPECT_EQ(controller.getCurrentNote(), nullptr);
    // Finished means no note is left to start; the last one still has its 4 ticks remaining.
    EXPECT_TRUE(controller.isFinished());
}

} // namespace
} // namespace keyrush
