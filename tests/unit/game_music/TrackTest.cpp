/*
 * Checks how a track's notation becomes notes, each compared through its serial text, and a length
 * in ticks. Songs come from the shared makeSong helper and the checks read their first track; the
 * last test builds an empty track by hand.
 */
#include "game/music/Track.hpp"

#include "tests/unit/game_music/MusicTestSupport.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keyrush {
namespace {

// serials holds one entry per expected note, as length, octave and pitch; octaveShift is added to
// the octave that the text gives, so 4 with a shift of 2 reads o6.
struct ParseCase {
    const char* text;
    int octaveShift;
    std::vector<std::string> serials;
    int lengthInTicks;
};

TEST(TrackTest, ParsesTheNotation) {
    // An eighth counts 2 ticks and a quarter 4, so three eighths give 6 and a dotted quarter gives
    // 6. A note without a length, with a double dot or with an unreadable length such as "|" still
    // becomes a note but adds 0.
    const ParseCase cases[] = {
        {"l8 c d e", 0, {"l8o4c", "l8o4d", "l8o4e"}, 6},
        {"l8 c d e", 2, {"l8o6c", "l8o6d", "l8o6e"}, 6},
        {"o5c>c<<c", 0, {"lo5c", "lo6c", "lo4c"}, 0},
        {"o c", 0, {"lo0c"}, 0},
        {"o-2 l4 c", 0, {"l4o-2c"}, 4},
        {"o+3 l4 c", 0, {"l4o3c"}, 4},
        {"o5x4 l4 c", 0, {"l4o5c"}, 4},
        {"l4 b- c-", 0, {"l4o4a+", "l4o4c-"}, 8},
        {"l4 c.", 0, {"l4.o4c"}, 6},
        {"l4 c..", 0, {"l4..o4c"}, 0},
        {"l4 c8.", 0, {"l8.o4c"}, 3},
        {"l4 c+4 c4+", 0, {"l4o4c+", "l4o4c+"}, 8},
        {"c4", 0, {"l4o4c"}, 4},
        {"c", 0, {"lo4c"}, 0},
        {"x c", 0, {"lo4c"}, 0},
        {"12 l8 c", 0, {"l8o4c"}, 2},
        {"l4 r4 r", 0, {"l4o4r", "l4o4r"}, 8},
        {"l4. c", 0, {"l4.o4c"}, 6},
        {"l8\tc", 0, {"l8\to4c"}, 0},
        {"l16 c16. d", 0, {"l16.o4c", "l16o4d"}, 1},
        {"", 0, {}, 0},
        {"   ", 0, {}, 0},
        {"l2 c| d", 0, {"l|o4c", "l2o4d"}, 8},
    };
    for (const auto& c : cases) {
        const auto song =
            test::makeSong(c.text, std::nullopt, {}, std::nullopt, std::nullopt, 8, c.octaveShift);
        const Track& track = *song->tracks.front();
        EXPECT_EQ(test::serials(track), c.serials) << "text \"" << c.text << "\"";
        EXPECT_EQ(track.lengthInTicks, c.lengthInTicks) << "text \"" << c.text << "\"";
    }
}

TEST(TrackTest, ARestCountsItsTicksAndIsARest) {
    const auto song = test::makeSong("r4");
    const Track& track = *song->tracks.front();
    ASSERT_EQ(track.notes.size(), 1u);
    EXPECT_TRUE(track.notes[0].isRest());
    EXPECT_EQ(track.lengthInTicks, 4);
}

TEST(TrackTest, NotesKnowTheirTrack) {
    const auto song = test::makeSong("l8 c d");
    const Track& track = *song->tracks.front();
    for (const Note& note : track.notes) {
        EXPECT_EQ(note.track, &track);
    }
}

TEST(TrackTest, AbsurdOctavesStayWithinTheLimit) {
    // The limit has to hold both for the number after o and for a step with > or < taken from the
    // limit itself, hence two notes on each side.
    const auto song = test::makeSong("o99999999999999999999 c > c o-99999999999999999999 c < c");
    const Track& track = *song->tracks.front();
    ASSERT_EQ(track.notes.size(), 4u);
    EXPECT_EQ(track.notes[0].octave, Track::OCTAVE_LIMIT);
    EXPECT_EQ(track.notes[1].octave, Track::OCTAVE_LIMIT);
    EXPECT_EQ(track.notes[2].octave, -Track::OCTAVE_LIMIT);
    EXPECT_EQ(track.notes[3].octave, -Track::OCTAVE_LIMIT);
    EXPECT_FALSE(track.notes[0].getSoundName(8).empty());
}

TEST(TrackTest, StartsEmptyAtOctaveFour) {
    const Song song("S", "", 1, "s", 120, 1, 8, 0, 1);
    const Track track(song, Track::TYPE_OTHER);
    EXPECT_TRUE(track.notes.empty());
    EXPECT_EQ(track.octave, 4);
    EXPECT_EQ(track.baseLength, "");
    EXPECT_EQ(track.id, -1);
    EXPECT_EQ(track.lengthInTicks, 0);
    EXPECT_EQ(track.trackType, "trackTypeOther");
}

} // namespace
} // namespace keyrush
