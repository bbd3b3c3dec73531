/*
 * Checks what a Song derives from its raw data and settings: the list of tracks with their types
 * and ids, the length in ticks, the clock period for each platform, and the price for an
 * instrument. Tests about tracks build a song through makeSong, while those about periods, prices
 * and defaults construct a bare Song, since they need no notes.
 */
#include "game/music/Song.hpp"

#include "tests/unit/game_music/MusicTestSupport.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keyrush {
namespace {

std::vector<std::string> types(const Song& song) {
    std::vector<std::string> result;
    for (const auto& track : song.tracks) {
        result.push_back(track->trackType);
    }
    return result;
}

TEST(SongTest, TracksComeInTheirOrderWithTheirIds) {
    // Support voices come last and carry the main type, so a type does not identify a track; the
    // id, equal to the position in the list, does. Index 5 is therefore the first support voice,
    // "l8a".
    const auto song = test::makeSong("l8c", std::string("l8d"), {"l8e", "l8f"}, std::string("l8g"),
                                     std::vector<std::string>{"l8a", "l8b"});
    const std::vector<std::string> expected{"trackTypeMain",  "trackTypeSecondary", "trackTypeOther",
                                            "trackTypeOther", "trackTypeBackVocal", "trackTypeMain",
                                            "trackTypeMain"};
    EXPECT_EQ(types(*song), expected);
    for (std::size_t index = 0; index < song->tracks.size(); ++index) {
        EXPECT_EQ(song->tracks[index]->id, static_cast<int>(index));
    }
    EXPECT_EQ(song->tracks[5]->notes.front().type, "a");
    EXPECT_TRUE(song->hasBackVocal);
}

struct BuildCase {
    const char* label;
    std::optional<std::string> secondary;
    std::optional<std::string> backVocal;
    std::vector<std::string> expectedTypes;
    bool hasBackVocal;
};

TEST(SongTest, AnEmptyTextAddsATrackAndAnAbsentOneDoesNot) {
    // Presence decides, not content: an empty back vocal text still adds its track and sets
    // hasBackVocal.
    const BuildCase cases[] = {
        {"absent", std::nullopt, std::nullopt, {"trackTypeMain"}, false},
        {"empty secondary", std::string(), std::nullopt, {"trackTypeMain", "trackTypeSecondary"}, false},
        {"empty back vocal", std::nullopt, std::string(), {"trackTypeMain", "trackTypeBackVocal"}, true},
    };
    for (const auto& c : cases) {
        const auto song = test::makeSong("l8c", c.secondary, {}, c.backVocal);
        EXPECT_EQ(types(*song), c.expectedTypes) << c.label;
        EXPECT_EQ(song->hasBackVocal, c.hasBackVocal) << c.label;
    }
}

TEST(SongTest, LengthIsTheLongestTrack) {
    const auto song = test::makeSong("l8 c d", std::string("l4 e e e"), {"l16 c"});
    // The voices last 4, 12 and 1 ticks; the longest wins, not the main one.
    EXPECT_EQ(song->lengthInTicks, 12);
}

struct TickCase {
    int tempo;
    int baseLength;
    const char* platform;
    double millisecondsPerTick;
};

TEST(SongTest, TickPeriodsByPlatform) {
    // On iOS a beat is divided by 4: 60000 / 120 = 500 ms gives 125 at base length 8, and base
    // length 16 doubles it to 250. Desktop and Android divide by 4.6 instead, which gives
    // 108.69565.
    const TickCase cases[] = {
        {120, 8, "platformIOS", 125.0},         {120, 8, "platformDesktop", 108.69565},
        {120, 8, "platformAndroid", 108.69565}, {120, 16, "platformIOS", 250.0},
        {120, 16, "platformDesktop", 217.3913}, {60, 8, "platformIOS", 250.0},
    };
    for (const auto& c : cases) {
        const Song song("S", "", 1, "s", c.tempo, 1, c.baseLength, 0, 1);
        EXPECT_NEAR(song.getMillisecondsPerTick(c.platform), c.millisecondsPerTick, 1e-4)
            << c.tempo << "/" << c.baseLength << " on " << c.platform;
        // The fast period uses 4.6 and takes neither platform nor base length into account, so
        // base length 16 gives the same 108.69565 as 8 at tempo 120.
        EXPECT_NEAR(song.getMillisecondsPerTickFast(), 60000.0 / c.tempo / 4.6, 1e-9);
    }
    EXPECT_NEAR(Song("S", "", 1, "s", 120, 1, 16, 0, 1).getMillisecondsPerTickFast(), 108.69565, 1e-4);
}

TEST(SongTest, PriceIsPerInstrumentOnlyWhenAsked) {
    Song song("S", "", 1, "s", 120, 1, 8, 0, 1);
    song.setPrice({Price(Price::CURRENCY_TYPE_COIN, 10), Price(Price::CURRENCY_TYPE_STAR, 3),
                   Price(Price::CURRENCY_TYPE_VIDEO, 2)});
    const Instrument first("piano", "Piano", 1, 1, 1, 8, 0);
    const Instrument third("harp", "Harp", 3, 1, 1, 8, 2);
    const Instrument beyond("x", "X", 4, 1, 1, 8, 7);
    // Without the flag every instrument gets the first price in the list; with it, the harp gets
    // the third.
    EXPECT_EQ(song.getPrice(third, false), Price(Price::CURRENCY_TYPE_COIN, 10));
    EXPECT_EQ(song.getPrice(first, true), Price(Price::CURRENCY_TYPE_COIN, 10));
    EXPECT_EQ(song.getPrice(third, true), Price(Price::CURRENCY_TYPE_VIDEO, 2));
    // An instrument past the end of the list gets no price; it does not fall back to the first.
    EXPECT_EQ(song.getPrice(beyond, true), std::nullopt);
    song.setPrice({});
    // With an empty list there is no price even when the flag is off, so callers have to handle
    // nullopt either way.
    EXPECT_EQ(song.getPrice(first, false), std::nullopt);
}

TEST(SongTest, ConstructionDefaults) {
    // Constructing a song builds no tracks, so its length stays 0 until raw data is given.
    const Song song("S", "A", 4, "s", 90, 1.1, 16, -1, 2);
    EXPECT_EQ(song.backTrackVolumeAdjust, 1.0);
    EXPECT_FALSE(song.allowParallelTiles);
    EXPECT_FALSE(song.hasBackVocal);
    EXPECT_TRUE(song.tracks.empty());
    EXPECT_EQ(song.lengthInTicks, 0);
}

} // namespace
} // namespace keyrush
