/*
 * Checks how random numbers become a wheel: indexFor turns one draw into an option index, choose
 * takes its draw from a source, and build marks options as songs according to the player's record.
 * The source is passed in, so the tests feed it either scripted draws, to pin single results, or a
 * seeded generator, to check many spins.
 */
#include "game/bonus/WheelDraw.hpp"

#include "platform/time/Random.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace keyrush {
namespace {

// A random source that hands out the given draws in order and counts what was taken.
struct ScriptedDraws {
    std::vector<double> draws;
    std::size_t taken = 0;

    WheelDraw::Random01 source() {
        // The lambda points back to this object, which must outlive it. Asking for more draws than
        // were scripted makes at() throw, so a surplus draw fails the test.
        return [this] {
            return draws.at(taken++);
        };
    }
};

std::string songMarks(const WheelOptions& options) {
    std::string marks;
    for (const auto& option : options) {
        marks += option.kind == WheelOption::Kind::Song ? 'S' : '.';
    }
    return marks;
}

TEST(WheelDrawTest, DrawsRoundHalvesUpToTheNextOption) {
    struct Case {
        const char* label;
        double r;
        int index;
    };
    // The index is r * 7, rounded with halves going up. The end options get only half a step each:
    // 0 covers r below 0.5/7, and 7 covers r from 6.5/7 on.
    const std::array cases{
        Case{"zero", 0.0, 0},
        Case{"just below the first half", 0.5 / 7.0 - 1e-9, 0},
        Case{"the first half", 0.5 / 7.0, 1},
        Case{"middle", 0.5, 4},
        Case{"just below the last half", 6.5 / 7.0 - 1e-9, 6},
        Case{"the last half", 6.5 / 7.0, 7},
        Case{"largest draw", 1.0 - 1e-12, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WheelDraw::indexFor(c.r), c.index) << c.label;
    }
}

TEST(WheelDrawTest, EndOptionsComeUpHalfAsOftenOverManySeededSpins) {
    constexpr int SPINS = 14000;
    // The fixed seed gives the same counts on each run, so the limits below do not fail now and
    // then by chance.
    platform::Random random(20261224);
    std::array<int, 8> counts{};
    const WheelDraw::Random01 source = [&] {
        return random.nextDouble();
    };
    for (int spin = 0; spin < SPINS; ++spin) {
        ++counts.at(static_cast<std::size_t>(WheelDraw::choose(source)));
    }
    // Expected: 1/14 for options 1 and 8, 1/7 for the six between.
    double chiSquare = 0.0;
    for (std::size_t option = 0; option < counts.size(); ++option) {
        const bool end = option == 0 || option == 7;
        const double expected = SPINS * (end ? 1.0 / 14.0 : 1.0 / 7.0);
        const double difference = counts.at(option) - expected;
        // Over 14000 spins the ends should come up 1000 times each and the others 2000. An even
        // 1750 each would add 2 * 750 * 750 / 1000 and 6 * 250 * 250 / 2000, together 1312.5.
        chiSquare += difference * difference / expected;
    }
    // 24.32 is the 0.1 % point of the chi-square law with 7 degrees of freedom; a wheel that drew
    // every option alike would score over 1000 here.
    EXPECT_LT(chiSquare, 24.32) << "counts " << ::testing::PrintToString(counts);
    EXPECT_NEAR(counts.at(0) / static_cast<double>(counts.at(3)), 0.5, 0.08);
    EXPECT_NEAR(counts.at(7) / static_cast<double>(counts.at(4)), 0.5, 0.08);
}

TEST(WheelDrawTest, SongOptionsByPlayerRecord) {
    struct Case {
        const char* label;
        WheelDraw::SpinRecord record;
        std::vector<double> draws;
        std::size_t drawsTaken;
        const char* songs;
    };
    // A record tells whether a bonus song is still locked, how many spins were made and whether
    // this one is extra. With a locked song and an earlier spin there is one draw, one more when
    // the spins made are a multiple of three, and one more for an extra spin. So {true, 3, true}
    // takes three, and 0.0, 0.5 and 0.99 mark indices 0, 4 and 7.
    const std::vector<Case> cases{
        {"a player's very first spin offers no song", {true, 0, false}, {0.5}, 0, "........"},
        {"first spin, even an extra one", {true, 0, true}, {0.5, 0.5}, 0, "........"},
        {"every bonus song unlocked", {false, 3, true}, {0.5, 0.5, 0.5}, 0, "........"},
        {"second spin: one draw", {true, 1, false}, {0.5}, 1, "....S..."},
        {"third spin: one draw", {true, 2, false}, {0.0}, 1, "S......."},
        {"fourth spin draws again", {true, 3, false}, {0.0, 0.99}, 2, "S......S"},
        {"seventh spin draws again", {true, 6, false}, {0.2, 0.3}, 2, ".SS....."},
        {"tenth spin draws again", {true, 9, false}, {0.2, 0.3}, 2, ".SS....."},
        {"fifth spin: one draw", {true, 4, false}, {0.2}, 1, ".S......"},
        {"an extra spin draws again", {true, 1, true}, {0.2, 0.75}, 2, ".S...S.."},
        {"an extra fourth spin draws twice more", {true, 3, true}, {0.0, 0.5, 0.99}, 3, "S...S..S"},
        {"draws landing on one option make one song", {true, 3, true}, {0.5, 0.5, 0.5}, 3, "....S..."},
    };
    for (const auto& c : cases) {
        ScriptedDraws scripted{c.draws};
        const auto options = WheelDraw::build(c.record, scripted.source());
        EXPECT_EQ(songMarks(options), c.songs) << c.label;
        EXPECT_EQ(scripted.taken, c.drawsTaken) << c.label;
    }
}

TEST(WheelDrawTest, NoSongOptionEverWhenEveryBonusSongIsUnlocked) {
    platform::Random random(7);
    const WheelDraw::Random01 source = [&] {
        return random.nextDouble();
    };
    for (int spins = 0; spins < 200; ++spins) {
        const auto options = WheelDraw::build({false, spins, spins % 2 == 0}, source);
        ASSERT_EQ(songMarks(options), "........") << "spin " << spins;
    }
}

TEST(WheelDrawTest, OptionsKeepTheirTableAndPictureFrames) {
    ScriptedDraws scripted{{0.5}};
    // The draw of 0.5 makes index 4 the song: it gets the song frame and value 0 but keeps its
    // rotation, which decides where the wheel stops.
    const auto options = WheelDraw::build({true, 1, false}, scripted.source());
    const std::array<int, 8> frames{1, 4, 1, 3, WheelOption::SONG_FRAME, 4, 1, 6};
    const std::array<int, 8> values{30, 2000, 50, 100, 0, 6500, 150, 9000};
    for (std::size_t i = 0; i < options.size(); ++i) {
        EXPECT_EQ(options.at(i).pictureFrame(), frames.at(i)) << "option " << i + 1;
        EXPECT_EQ(options.at(i).value, values.at(i)) << "option " << i + 1;
        EXPECT_DOUBLE_EQ(options.at(i).rotation, WHEEL_OPTION_TABLE.at(i).rotation) << "option " << i + 1;
    }
}

} // namespace
} // namespace keyrush
