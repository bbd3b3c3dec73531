// The results of whole games run headless: judged by the run report, the saved record the
// run left and the desktop leaderboard book.
#include "platform/display/ImageFile.hpp"
#include "platform/store/LocalStore.hpp"
#include "tests/support/ProgramRun.hpp"
#include "tests/support/ScreenshotPixels.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

namespace {

using program_run::readJson;
using program_run::run;

const program_run::ScratchFolder scratch("kr-results");
const program_run::HeadlessGame runGame{.options = "--switch SHOULD_START_IN_GAME=true"};

using program_run::switchesAreFixed;
using program_run::writeScript;

nlohmann::json savedRecord(const std::filesystem::path& dataDir) {
    auto opened = platform::LocalStore::open(dataDir / "AppData.db");
    return opened.store->record();
}

nlohmann::json songStatus(const nlohmann::json& record, const std::string& song) {
    const auto statuses = nlohmann::json::parse(record.value("songStatuses", std::string("{}")));
    return statuses.contains(song) ? statuses[song] : nlohmann::json(nullptr);
}

int count(const nlohmann::json& list, const std::string& value) {
    int n = 0;
    for (const auto& entry : list) {
        n += entry == value ? 1 : 0;
    }
    return n;
}

// The play button of the results, in design units of a 4:3 screen.
constexpr const char* kPlayButton = "384 892";

TEST(ResultsScenario, AnAutoPlayedGameEndsInTheResultsWhichBookItOnceAndPlayPressedTwiceOpensOneGame) {
    const auto data = scratch("auto-data");
    const auto report = scratch("auto.json");
    const auto script = scratch("auto.script");
    const auto shot = scratch("auto-results.png");
    // Well after the results have booked the game and their buttons have arrived: play touched
    // twice in quick succession.
    writeScript(script, std::string("1700 touch-begin 1 ") + kPlayButton + "\n1701 touch-end 1 " +
                            kPlayButton + "\n1702 touch-begin 2 " + kPlayButton + "\n1703 touch-end 2 " +
                            kPlayButton + "\n");
    const auto o =
        runGame("--size 192x256 --frames 1800 --seed 3 --switch SHOULD_AUTO_PLAY_GAME=true "
                "--switch AUTO_PLAY_TILES_BEFORE_END=40 --screenshot 1690:" +
                    shot.string() + " --script " + script.string() + " --report " + report.string(),
                data);
    if (switchesAreFixed(o)) {
        GTEST_SKIP() << "auto-play needs a development build (KEYRUSH_DEV_SWITCHES)";
    }
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto doc = readJson(report);
    ASSERT_TRUE(doc.is_object()) << o.output;

    ASSERT_EQ(doc["games"].size(), 1U) << doc.dump();
    const auto& game = doc["games"][0];
    const int score = game["gameScore"].get<int>();
    const int stars = game["gameStars"].get<int>();
    const int coins = game["gameCoins"].get<int>();
    EXPECT_GT(score, 40) << "forty tiles were played";
    EXPECT_GE(stars, 1) << "the middle tile was passed";
    ASSERT_LT(game["frame"].get<int>(), 1650) << "the game ended well before the script's taps";

    // Booked once, when the count-up ended.
    ASSERT_EQ(doc["results"].size(), 1U) << doc.dump();
    const auto& booked = doc["results"][0];
    EXPECT_EQ(booked["score"], score);
    EXPECT_EQ(booked["stars"], stars);
    EXPECT_EQ(booked["coins"], coins);
    EXPECT_EQ(booked["newBest"], true) << "the first game of a fresh record";
    EXPECT_EQ(booked["bestScore"], score);
    EXPECT_EQ(booked["songStars"], stars);
    EXPECT_EQ(booked["playerNotes"], score);
    EXPECT_EQ(booked["playerCoins"], coins);
    EXPECT_EQ(booked["totalStars"], stars);
    EXPECT_EQ(booked["totalGamesPlayed"], 1);
    const int countUpFrames = booked["frame"].get<int>() - game["frame"].get<int>();
    EXPECT_GE(countUpFrames, 11);
    EXPECT_LE(countUpFrames, 121);

    // Just before play was pressed: the score counted up and the star lit (a quarter of a pixel
    // a design unit here), the button bar in place.
    const auto image = platform::ImageFile::load(shot.string());
    ASSERT_TRUE(image);
    // How many pixels of the 6 x 6 square around a design point pass a test.
    const auto around = [&](double x, double y, const std::function<bool(screenshot_pixels::Rgb)>& test) {
        int n = 0;
        for (int py = int(y / 4.0) - 3; py < int(y / 4.0) + 3; ++py) {
            for (int px = int(x / 4.0) - 3; px < int(x / 4.0) + 3; ++px) {
                n += test(screenshot_pixels::at(*image, px, py)) ? 1 : 0;
            }
        }
        return n;
    };
    const auto amber = [](screenshot_pixels::Rgb p) {
        return p.r > 230 && p.g > 150 && p.g < 240 && p.b < 170 && p.r - p.b > 80;
    };
    const auto lavender = [](screenshot_pixels::Rgb p) {
        return screenshot_pixels::near(p, {0xE0, 0xD8, 0xE9}, 16);
    };
    const auto coral = [](screenshot_pixels::Rgb p) {
        return screenshot_pixels::near(p, {0xFF, 0x78, 0x66}, 30);
    };
    EXPECT_GE(around(176, 690, amber), 30) << "the first star is lit";
    EXPECT_GE(around(280, 690, lavender), 30) << "the second is not";
    EXPECT_GE(around(384 - 48, 892, coral), 30) << "the play button is in place";

    // Play opened exactly one new game, which is being played.
    EXPECT_EQ(doc["screens"],
              nlohmann::json::array({"PlayablePianoScreen", "GameOverScreen", "PlayablePianoScreen"}));
    int notesAfterPlay = 0;
    for (const auto& note : doc["notes"]) {
        notesAfterPlay += note["frame"].get<int>() > 1703 ? 1 : 0;
    }
    EXPECT_GT(notesAfterPlay, 0);

    // The saved record holds the booking.
    const auto record = savedRecord(data);
    EXPECT_EQ(record["playerNotes"], score);
    EXPECT_EQ(record["totalPlayerNotes"], score);
    EXPECT_EQ(record["playerCoins"], coins);
    EXPECT_EQ(record["totalGamesPlayed"], 1);
    EXPECT_EQ(record["recGameScore"], 0);
    const auto status = songStatus(record, "Ode to Joy");
    ASSERT_TRUE(status.is_object()) << record.dump();
    EXPECT_EQ(status["bestScore"], score);
    EXPECT_EQ(status["stars"], stars);

    // And the desktop game service the scores.
    const auto tool = run(std::string(KEYRUSH_TOOL) + " leaderboards --data-dir " + data.string());
    ASSERT_EQ(tool.exitCode, 0) << tool.output;
    const auto boards = nlohmann::json::parse(tool.output);
    const auto& player = "XXXXXXXXX";
    EXPECT_EQ(boards["ios.keyrush.odeToJoy"][player]["best"], score);
    EXPECT_EQ(boards["ios.keyrush.odeToJoy"][player]["submissions"], 1);
    EXPECT_EQ(boards["ios.keyrush.totalStars"][player]["best"], stars);
    EXPECT_EQ(boards["ios.keyrush.totalStars"][player]["submissions"], 1);
    EXPECT_EQ(boards["ios.keyrush.totalGamesPlayed"][player]["best"], 1);
}

// What a record holds of one game's booking.
struct BookedGame {
    int games = 0;
    int notes = 0;
    int totalNotes = 0;
    int coins = 0;
    int best = 0;
    int stars = 0;
    int recovery = 0;
    friend bool operator==(const BookedGame&, const BookedGame&) = default;
    friend std::ostream& operator<<(std::ostream& out, const BookedGame& b) {
        return out << "games " << b.games << ", notes " << b.notes << " (" << b.totalNotes
                   << " in all), coins " << b.coins << ", best " << b.best << ", stars " << b.stars
                   << ", recovery " << b.recovery;
    }
};

BookedGame bookedIn(const std::filesystem::path& dataDir) {
    const auto record = savedRecord(dataDir);
    const auto status = songStatus(record, "Ode to Joy");
    const auto number = [](const nlohmann::json& object, const char* key) {
        return object.is_object() && object.contains(key) && object[key].is_number() ? object[key].get<int>()
                                                                                     : 0;
    };
    return {number(record, "totalGamesPlayed"), number(record, "playerNotes"),
            number(record, "totalPlayerNotes"), number(record, "playerCoins"),
            number(status, "bestScore"),        number(status, "stars"),
            number(record, "recGameScore")};
}

// Killed at every frame from the end of a game to past the end of its results' count-up, each
// time in a fresh copy of one data folder, and started again: the game is booked completely
// and once, or (killed before its results opened) not at all, and once booked it stays booked.
TEST(ResultsScenario, AKillAtAnyFrameOfTheCountUpLeavesTheGameBookedExactlyOnce) {
    const auto seed = scratch("kill-seed");
    ASSERT_EQ(runGame("--size 192x256 --frames 5", seed).exitCode, 0);
    const std::string play = "--size 192x256 --seed 3 --switch SHOULD_AUTO_PLAY_GAME=true "
                             "--switch AUTO_PLAY_TILES_BEFORE_END=40 ";
    const auto fresh = [&](const std::string& name) {
        const auto dir = scratch(name);
        std::filesystem::copy(seed, dir, std::filesystem::copy_options::recursive);
        return dir;
    };

    const auto whole = fresh("kill-whole");
    const auto report = scratch("kill-whole.json");
    const auto o = runGame(play + "--frames 1600 --report " + report.string(), whole);
    if (switchesAreFixed(o)) {
        GTEST_SKIP() << "auto-play needs a development build (KEYRUSH_DEV_SWITCHES)";
    }
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto doc = readJson(report);
    ASSERT_EQ(doc["games"].size(), 1U) << doc.dump();
    ASSERT_EQ(doc["results"].size(), 1U) << doc.dump();
    const int ended = doc["games"][0]["frame"].get<int>();
    const int countedUp = doc["results"][0]["frame"].get<int>();
    const BookedGame once = bookedIn(whole);
    ASSERT_EQ(once.games, 1);
    ASSERT_GT(once.notes, 40);
    ASSERT_GE(once.stars, 1);
    const BookedGame none = bookedIn(seed);
    ASSERT_EQ(none.games, 0);

    int firstBooked = 0;
    for (int frame = ended - 2; frame <= countedUp + 2; ++frame) {
        SCOPED_TRACE("killed at frame " + std::to_string(frame));
        const auto data = fresh("kill-" + std::to_string(frame));
        const auto killed = runGame(play + "--frames " + std::to_string(countedUp + 20) +
                                        " --switch KILL_AT_FRAME=" + std::to_string(frame),
                                    data);
        ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << killed.output;
        ASSERT_EQ(runGame("--size 192x256 --frames 30", data).exitCode, 0) << "started again";
        const BookedGame left = bookedIn(data);
        if (left == none) {
            EXPECT_EQ(firstBooked, 0) << "a booked game was lost";
        } else {
            EXPECT_EQ(left, once);
            firstBooked = firstBooked == 0 ? frame : firstBooked;
        }
        std::filesystem::remove_all(data);
    }
    ASSERT_NE(firstBooked, 0);
    EXPECT_LE(firstBooked, countedUp - 11) << "booked before the count-up, which takes at least 0.2 s";
}

TEST(ResultsScenario, AStartThatFindsAnInterruptedGameShowsItsResultsAndPlayLeadsHome) {
    const auto data = scratch("recovery-data");
    // A first start makes the record; the interrupted game is then written into it as the game
    // screen does when it offers a revive video.
    ASSERT_EQ(runGame("--size 192x256 --frames 5", data).exitCode, 0);
    {
        auto opened = platform::LocalStore::open(data / "AppData.db");
        opened.store->set("recGameScore", 250);
        opened.store->set("recGameCoins", 7);
        opened.store->set("recGameStars", 2);
        ASSERT_TRUE(opened.store->save().ok());
    }
    const auto report = scratch("recovery.json");
    const auto script = scratch("recovery.script");
    // OK on the apology, then play once the results' buttons have arrived.
    writeScript(script, std::string("60 press 384 688\n61 release 384 688\n200 press ") + kPlayButton +
                            "\n201 release " + kPlayButton + "\n");
    const auto o = runGame("--size 192x256 --frames 320 --seed 2 --script " + script.string() + " --report " +
                               report.string(),
                           data);
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto doc = readJson(report);
    ASSERT_TRUE(doc.is_object()) << o.output;
    // Nothing was loaded for the interrupted game's song, so play leads to the home screen.
    EXPECT_EQ(doc["screens"], nlohmann::json::array({"GameOverScreen", "HomeScreen"}));
    EXPECT_EQ(count(doc["screens"], "GameOverScreen"), 1);
    ASSERT_EQ(doc["results"].size(), 1U) << doc.dump();
    EXPECT_EQ(doc["results"][0]["score"], 250);
    EXPECT_EQ(doc["results"][0]["coins"], 7);
    EXPECT_EQ(doc["results"][0]["stars"], 2);
    EXPECT_FALSE(doc.contains("games")) << "no game was played in this run";

    const auto record = savedRecord(data);
    EXPECT_EQ(record["recGameScore"], 0) << "the recovery copy is used once";
    EXPECT_EQ(record["playerCoins"], 7);
    EXPECT_EQ(record["playerNotes"], 250);
    EXPECT_EQ(songStatus(record, "Ode to Joy")["bestScore"], 250);
}

} // namespace
