// Whole games run headless with a fixed seed, judged by the run report and the screenshots.
#include "platform/display/ImageFile.hpp"
#include "platform/store/LocalStore.hpp"
#include "tests/support/ProgramRun.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using program_run::Outcome;
using program_run::readJson;
using program_run::run;

const program_run::ScratchFolder scratch("kr-game");
const program_run::HeadlessGame runGame{.options = "--switch SHOULD_START_IN_GAME=true"};

// The serials a perfectly played pass sounds: every tile in order, each half row of it.
std::vector<std::string> expectedPass(const std::string& song) {
    const auto out = run(std::string(KEYRUSH_TOOL) + " tiles --config " + KEYRUSH_SOURCE_DIR +
                         "/assets/config.json --song \"" + song + "\" --instrument piano");
    EXPECT_EQ(out.exitCode, 0) << out.output;
    const auto doc = nlohmann::json::parse(out.output);
    std::vector<std::string> serials;
    for (const auto& tile : doc["tiles"]) {
        const double length = tile["length"].get<double>();
        for (double offset = 0.0; offset < length; offset += 0.5) {
            const auto slot = static_cast<int>(offset * 8);
            for (const auto& filed : tile["slots"]) {
                if (filed["slot"].get<int>() == slot) {
                    for (const auto& note : filed["notes"]) {
                        serials.push_back(note["serial"].get<std::string>());
                    }
                }
            }
        }
    }
    return serials;
}

TEST(GameScenario, AutoPlayedSongPlaysEveryNoteInOrderThroughTwoPassesWithASpeedUp) {
    const auto report = scratch("two-passes.json");
    const auto data = scratch("two-passes-data");
    const auto o =
        // Two passes of the song and their bonus stages, stopping before the third pass ends.
        runGame("--size 192x256 --frames 4200 --seed 3 --switch SHOULD_AUTO_PLAY_GAME=true --report " +
                    report.string(),
                data.string());
    const auto doc = readJson(report);
    if (o.exitCode != 0 && o.output.find("debug switches are fixed") != std::string::npos) {
        GTEST_SKIP() << "auto-play needs a development build (KEYRUSH_DEV_SWITCHES)";
    }
    ASSERT_EQ(o.exitCode, 0) << o.output;
    EXPECT_EQ(doc["song"], "Ode to Joy");
    const auto pass = expectedPass("Ode to Joy");
    ASSERT_GT(pass.size(), 100u);
    const auto& notes = doc["notes"];
    ASSERT_GE(notes.size(), 2 * pass.size()) << "both passes were heard";
    for (std::size_t i = 0; i < 2 * pass.size(); ++i) {
        ASSERT_EQ(notes[i]["serial"].get<std::string>(), pass[i % pass.size()]) << "note " << i;
        if (i > 0) {
            EXPECT_GE(notes[i]["frame"].get<int>(), notes[i - 1]["frame"].get<int>());
        }
    }
    // The speed-up came between the last note of the first pass and the first of the second.
    ASSERT_GE(doc["speedUps"].size(), 1u);
    const int speedUpFrame = doc["speedUps"][0]["frame"].get<int>();
    EXPECT_GT(speedUpFrame, notes[pass.size() - 1]["frame"].get<int>());
    EXPECT_LT(speedUpFrame, notes[pass.size()]["frame"].get<int>());
    EXPECT_EQ(doc["screens"], nlohmann::json::array({"PlayablePianoScreen"}));
    EXPECT_FALSE(doc.contains("games")) << "an auto-played game never fails";
    // Two completed passes: four stars; every coin tile of both bonus stages taken.
    EXPECT_EQ(doc["gameStars"], 4);
    EXPECT_EQ(doc["gameCoins"], 12 + 24);
    EXPECT_GT(doc["gameScore"].get<int>(), 0);
    EXPECT_EQ(doc["instrument"], "piano");
    EXPECT_FALSE(doc.contains("failures"));
}

TEST(GameScenario, TouchOnTheStartTileStartsAndALetPassTileEndsTheGameInTheResults) {
    const auto script = scratch("start-and-miss.txt");
    {
        std::ofstream out(script);
        // The start tile: lane 0, one row above the bottom edge of the 4:3 screen, touched once
        // the samples have loaded and the game is open.
        out << "35 touch-begin 1 96 640\n36 touch-end 1 96 640\n";
    }
    const auto report = scratch("start-and-miss.json");
    const auto o = runGame("--size 768x1024 --frames 240 --seed 5 --script " + script.string() +
                               " --report " + report.string(),
                           scratch("start-and-miss-data").string());
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto doc = readJson(report);
    ASSERT_TRUE(doc.contains("games")) << doc.dump();
    ASSERT_EQ(doc["games"].size(), 1u);
    EXPECT_EQ(doc["games"][0]["gameScore"], 0);
    EXPECT_EQ(doc["games"][0]["gameStars"], 0);
    ASSERT_EQ(doc["failures"].size(), 1u);
    EXPECT_EQ(doc["failures"][0]["kind"], "missedTile");
    // The first tile leaves the screen about 64 frames after the start, then the failure shows
    // for 0.9 s before the game ends.
    const int endFrame = doc["games"][0]["frame"].get<int>();
    EXPECT_GT(endFrame, 35 + 58 + 50);
    EXPECT_LT(endFrame, 35 + 68 + 60);
    EXPECT_EQ(doc["screens"], nlohmann::json::array({"PlayablePianoScreen", "GameOverScreen"}));
    ASSERT_EQ(doc["results"].size(), 1u) << "the results booked the game once";
    EXPECT_EQ(doc["results"][0]["score"], 0);
    EXPECT_FALSE(doc.contains("notes")) << "nothing was pressed";
}

// A phone-shaped run (9:16, rows of 341 units) in which auto-play plays and the script fails on
// purpose and takes the revival offers. Every timing below is the game's own and fixed.
class RevivalScript {
public:
    static constexpr double ROW = 341.0;
    static constexpr double LANE = 192.0;
    // After a wrong tap: the offer comes 0.7 s later and its dialog has slid in 40 frames after
    // that; the demo video runs 6 s and its thanks 0.8 s; the "YAY!" alert follows.
    static constexpr int YES_AFTER = 82;
    static constexpr int REVIVED_AFTER_YES = 410;
    static constexpr int OK_AFTER_REVIVAL = 78;
    static constexpr int TILE_AFTER_REVIVAL = 108;

    // Fails on the tile auto-play pressed in `pressed` (frame, lane, y): a tap one lane over in
    // that frame, before auto-play's own press; then takes the offer and goes on from the tile.
    void failOn(const nlohmann::json& pressed, bool takeOffer) {
        const int frame = pressed["frame"].get<int>();
        const int lane = pressed["lane"].get<int>();
        const double wrongX = LANE * ((lane + 1) % 4) + LANE / 2;
        const double y = pressed["y"].get<double>() - 60.0;
        add(frame, "touch-begin 1 " + num(wrongX) + " " + num(y));
        add(frame + 1, "touch-end 1 " + num(wrongX) + " " + num(y));
        if (!takeOffer) {
            return;
        }
        const int yes = frame + YES_AFTER;
        click(yes, 384 + 20 + 125, 460);
        const int revived = yes + REVIVED_AFTER_YES;
        click(revived + OK_AFTER_REVIVAL, 384, 460);
        // The failed tile waits one row above the bottom edge on its own lane.
        click(revived + TILE_AFTER_REVIVAL, LANE * lane + LANE / 2, 1024 - ROW - ROW / 2);
        lastRevival_ = revived + TILE_AFTER_REVIVAL;
    }

    [[nodiscard]] int lastRevival() const { return lastRevival_; }

    void write(const std::filesystem::path& path) const {
        std::ofstream out(path);
        out << lines_;
    }

private:
    static std::string num(double v) { return std::to_string(static_cast<int>(std::lround(v))); }
    void add(int frame, const std::string& event) { lines_ += std::to_string(frame) + " " + event + "\n"; }
    void click(int frame, double x, double y) {
        add(frame, "press " + num(x) + " " + num(y));
        add(frame + 1, "release " + num(x) + " " + num(y));
    }

    std::string lines_;
    int lastRevival_ = 0;
};

// The first tile auto-play pressed after `frame`.
nlohmann::json firstPressAfter(const nlohmann::json& doc, int frame) {
    for (const auto& t : doc["tiles"]) {
        if (t["frame"].get<int>() > frame) {
            return t;
        }
    }
    ADD_FAILURE() << "no tile pressed after frame " << frame;
    return nlohmann::json{{"frame", frame + 1}, {"lane", 0}, {"y", 500.0}};
}

int firstFrameOf(const nlohmann::json& doc, const char* key, const char* field, int value) {
    for (const auto& e : doc[key]) {
        if (e[field].get<int>() == value) {
            return e["frame"].get<int>();
        }
    }
    ADD_FAILURE() << "no " << key << " with " << field << " " << value;
    return 0;
}

class RevivalGame {
public:
    RevivalGame() { script_ = scratch("revival.txt"); }

    // Runs the game with the script so far for `frames` frames and returns its report.
    nlohmann::json run(const RevivalScript& script, int frames, const std::string& extra = "",
                       const std::string& size = "108x192") {
        script.write(script_);
        const auto report = scratch("revival-" + std::to_string(++runs_) + ".json");
        const auto o = runGame("--size " + size + " --frames " + std::to_string(frames) +
                                   " --seed 4 --switch SHOULD_AUTO_PLAY_GAME=true --script " +
                                   script_.string() + " --report " + report.string() + " " + extra,
                               scratch("revival-data-" + std::to_string(runs_)).string());
        EXPECT_EQ(o.exitCode, 0) << o.output;
        return readJson(report);
    }

private:
    std::filesystem::path script_;
    int runs_ = 0;
};

bool needsDevelopmentBuild() {
    const auto o = runGame("--frames 1 --switch SHOULD_AUTO_PLAY_GAME=true", scratch("probe-data").string());
    return o.output.find("debug switches are fixed") != std::string::npos;
}

TEST(GameScenario, WrongTapsAreRevivedThreeTimesFromTheFailedTileThenTheGameEnds) {
    if (needsDevelopmentBuild()) {
        GTEST_SKIP() << "auto-play needs a development build (KEYRUSH_DEV_SWITCHES)";
    }
    RevivalGame game;
    RevivalScript script;
    // First star: the middle tile of the first pass, which makes a revival possible.
    auto doc = game.run(script, 1300);
    const int middle = firstFrameOf(doc, "starsEarned", "stars", 1);
    ASSERT_GT(middle, 0);

    // 1: after the middle tile.
    const auto first = firstPressAfter(doc, middle + 30);
    script.failOn(first, true);
    doc = game.run(script, script.lastRevival() + 2300);
    ASSERT_EQ(doc["failures"].size(), 1u) << doc.dump();
    EXPECT_EQ(doc["failures"][0]["kind"], "wrongTile");
    EXPECT_EQ(doc["failures"][0]["frame"], first["frame"]);
    ASSERT_EQ(doc["revivalOffers"].size(), 1u);
    EXPECT_EQ(doc["revivalOffers"][0]["frame"].get<int>(), first["frame"].get<int>() + 41) << "0.7 s later";
    ASSERT_EQ(doc["revivals"].size(), 1u);
    // The failed tile is played again, by the touch that ends the waiting.
    const auto replayed = firstPressAfter(doc, script.lastRevival() - 1);
    EXPECT_EQ(replayed["uniqueId"], first["uniqueId"]);
    EXPECT_EQ(replayed["frame"].get<int>(), script.lastRevival() + 1);
    ASSERT_FALSE(doc.contains("games")) << "the game went on";

    // 2: the accepted offer used up the middle tile; the bonus stage makes a revival possible
    // again, so the next failure comes in the second pass.
    ASSERT_GE(doc["speedUps"].size(), 1u) << "the first pass was completed after the revival";
    const auto second = firstPressAfter(doc, doc["speedUps"][0]["frame"].get<int>() + 60);
    script.failOn(second, true);
    doc = game.run(script, script.lastRevival() + 1600);
    ASSERT_EQ(doc["revivals"].size(), 2u) << doc.dump();

    // 3: after the middle tile of the second pass (the third star).
    const int middle2 = firstFrameOf(doc, "starsEarned", "stars", 3);
    ASSERT_GT(middle2, script.lastRevival());
    const auto third = firstPressAfter(doc, middle2 + 30);
    script.failOn(third, true);
    doc = game.run(script, script.lastRevival() + 200);
    ASSERT_EQ(doc["revivals"].size(), 3u) << doc.dump();
    EXPECT_EQ(firstPressAfter(doc, script.lastRevival() - 1)["uniqueId"], third["uniqueId"]);

    // 4: no fourth revival: the game ends 0.7 s after the failure, without an offer.
    const auto fourth = firstPressAfter(doc, script.lastRevival() + 60);
    script.failOn(fourth, false);
    doc = game.run(script, fourth["frame"].get<int>() + 120);
    ASSERT_EQ(doc["failures"].size(), 4u) << doc.dump();
    EXPECT_EQ(doc["revivalOffers"].size(), 3u);
    EXPECT_EQ(doc["revivals"].size(), 3u);
    ASSERT_TRUE(doc.contains("games")) << doc.dump();
    ASSERT_EQ(doc["games"].size(), 1u);
    EXPECT_EQ(doc["games"][0]["frame"].get<int>(), fourth["frame"].get<int>() + 41);
    EXPECT_GE(doc["games"][0]["gameStars"].get<int>(), 3);
}

TEST(GameScenario, FailureHighlightAndRevivalOfferAtPhoneSize) {
    if (needsDevelopmentBuild()) {
        GTEST_SKIP() << "auto-play needs a development build (KEYRUSH_DEV_SWITCHES)";
    }
    // The same game as above (same seed and proportion), drawn at 1080x1920 up to the offer.
    RevivalGame game;
    RevivalScript script;
    auto doc = game.run(script, 1300);
    const auto first = firstPressAfter(doc, firstFrameOf(doc, "starsEarned", "stars", 1) + 30);
    script.failOn(first, false);
    const int frame = first["frame"].get<int>();
    const auto highlight = scratch("failure-highlight.png");
    const auto offer = scratch("revival-offer.png");
    doc = game.run(script, frame + 82,
                   "--screenshot " + std::to_string(frame + 30) + ":" + highlight.string() +
                       " --screenshot " + std::to_string(frame + 82) + ":" + offer.string(),
                   "1080x1920");
    ASSERT_EQ(doc["revivalOffers"].size(), 1u) << doc.dump();
    const auto shot = platform::ImageFile::load(highlight.string());
    ASSERT_TRUE(shot);
    // Design units to pixels: 1.40625 a unit, y = 1024 at the bottom edge.
    auto pixel = [&](const platform::PixelImage& img, double x, double y) {
        const auto px = static_cast<std::size_t>(x * 1.40625);
        const auto py = static_cast<std::size_t>(1920.0 - (1024.0 - y) * 1.40625);
        const std::size_t i = (py * 1080 + px) * 4;
        return std::array<int, 3>{img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]};
    };
    // The wrong lane glows red at the failed tile's row (the tile moved on by a frame at most).
    const int lane = (first["lane"].get<int>() + 1) % 4;
    const double rowMiddle = first["y"].get<double>() - RevivalScript::ROW / 2;
    const auto red = pixel(*shot, RevivalScript::LANE * lane + RevivalScript::LANE / 2, rowMiddle);
    EXPECT_GT(red[0], 170) << red[0] << "," << red[1] << "," << red[2];
    EXPECT_LT(red[1], 120);
    EXPECT_LT(red[2], 120);
    // The offer: the dialog's yes button (warm coral) where the script presses it.
    const auto dialog = platform::ImageFile::load(offer.string());
    ASSERT_TRUE(dialog);
    const auto yes = pixel(*dialog, 384 + 20 + 125, 460);
    EXPECT_GT(yes[0], 200);
    EXPECT_LT(yes[2], 160);
}

// Plays the first tiles of an auto-played game again by hand: the same tiles at the same
// moments, each held until the next one is pressed.
class HandScript {
public:
    // Auto-play tapped the start tile in `autoStart`; this script taps it in `start`.
    HandScript(int autoStart, int start)
        : shift_(start - autoStart) {}

    std::string keys(const nlohmann::json& tiles, std::size_t count, int start) const {
        std::string out = std::to_string(start) + " key SPACE\n";
        const char* names = "DFJK";
        walk(tiles, count, [&](int frame, const nlohmann::json& t, bool down) {
            out += std::to_string(frame) + (down ? " key-down " : " key-up ") + names[t["lane"].get<int>()] +
                   "\n";
        });
        return out;
    }

    std::string touches(const nlohmann::json& tiles, std::size_t count, int start, bool mouse) const {
        // The start tile stands on lane 0, one row above the bottom edge.
        std::string out = std::to_string(start) + (mouse ? " press 96 512\n" : " touch-begin 9 96 512\n");
        out += std::to_string(start + 1) + (mouse ? " release 96 512\n" : " touch-end 9 96 512\n");
        walk(tiles, count, [&](int frame, const nlohmann::json& t, bool down) {
            const int x = 192 * t["lane"].get<int>() + 96;
            const int y = static_cast<int>(t["y"].get<double>()) - 40;
            const std::string where = " " + std::to_string(x) + " " + std::to_string(y) + "\n";
            if (mouse) {
                out += std::to_string(frame) + (down ? " press" : " release") + where;
            } else {
                const int id = 1 + t["uniqueId"].get<int>() % 4;
                out += std::to_string(frame) + (down ? " touch-begin " : " touch-end ") + std::to_string(id) +
                       where;
            }
        });
        return out;
    }

private:
    // Calls `event` for each press (in its frame) and release (in the frame of the next press,
    // before it), in frame order.
    template <class Event> void walk(const nlohmann::json& tiles, std::size_t count, Event event) const {
        std::vector<std::size_t> held;
        for (std::size_t i = 0; i < std::min(count, tiles.size()); ++i) {
            const int frame = tiles[i]["frame"].get<int>() + shift_;
            if (!held.empty() && tiles[held.front()]["frame"].get<int>() + shift_ != frame) {
                for (const auto h : held) {
                    event(frame, tiles[h], false);
                }
                held.clear();
            }
            event(frame, tiles[i], true);
            held.push_back(i);
        }
        const int last = tiles[held.back()]["frame"].get<int>() + shift_ + 40;
        for (const auto h : held) {
            event(last, tiles[h], false);
        }
    }

    int shift_;
};

struct HandRun {
    nlohmann::json doc;
    std::vector<int> pressed; // unique ids in press order
};

HandRun playByHand(const std::string& name, const std::string& script, int frames) {
    const auto path = scratch(name + ".txt");
    std::ofstream(path) << script;
    const auto report = scratch(name + ".json");
    const auto o = runGame("--size 108x192 --seed 6 --frames " + std::to_string(frames) + " --script " +
                               path.string() + " --report " + report.string(),
                           scratch(name + "-data").string());
    EXPECT_EQ(o.exitCode, 0) << o.output;
    HandRun run{readJson(report), {}};
    if (run.doc.contains("tiles")) {
        for (const auto& t : run.doc["tiles"]) {
            run.pressed.push_back(t["uniqueId"].get<int>());
        }
    }
    return run;
}

TEST(GameScenario, KeysDFJKPlayTheSameGameAsTouchesAndOneMouseClickPressesOnce) {
    if (needsDevelopmentBuild()) {
        GTEST_SKIP() << "the reference game is auto-played, which needs a development build";
    }
    constexpr std::size_t tiles = 24;
    const auto referenceReport = scratch("hand-reference.json");
    const auto o =
        runGame("--size 108x192 --seed 6 --frames 900 --switch SHOULD_AUTO_PLAY_GAME=true --report " +
                    referenceReport.string(),
                scratch("hand-reference-data").string());
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto reference = readJson(referenceReport);
    ASSERT_GE(reference["tiles"].size(), tiles);
    const int autoStart = reference["gameStarts"][0]["frame"].get<int>();
    constexpr int start = 40;
    const HandScript hand(autoStart, start);
    const int frames = reference["tiles"][tiles - 1]["frame"].get<int>() + (start - autoStart) + 60;

    const auto byKeys = playByHand("hand-keys", hand.keys(reference["tiles"], tiles, start), frames);
    const auto byTouch =
        playByHand("hand-touch", hand.touches(reference["tiles"], tiles, start, false), frames);
    const auto byMouse =
        playByHand("hand-mouse", hand.touches(reference["tiles"], tiles, start, true), frames);
    std::vector<int> expected;
    for (std::size_t i = 0; i < tiles; ++i) {
        expected.push_back(reference["tiles"][i]["uniqueId"].get<int>());
    }
    for (const auto* run : {&byKeys, &byTouch, &byMouse}) {
        EXPECT_FALSE(run->doc.contains("failures")) << run->doc.dump();
        EXPECT_EQ(run->pressed, expected) << "every tile once, in order";
    }
    // Points: one per one-row tile, long tiles held to their tops.
    ASSERT_TRUE(byTouch.doc.contains("gameScore"));
    EXPECT_GT(byTouch.doc["gameScore"].get<int>(), static_cast<int>(tiles) - 1);
    EXPECT_EQ(byKeys.doc["gameScore"], byTouch.doc["gameScore"]);
    EXPECT_EQ(byMouse.doc["gameScore"], byTouch.doc["gameScore"]);
}

TEST(GameScenario, ASongWithQuickPairsShowsDoubleTilesPressedTogetherTwoLanesApart) {
    if (needsDevelopmentBuild()) {
        GTEST_SKIP() << "auto-play needs a development build (KEYRUSH_DEV_SWITCHES)";
    }
    // Canon in D's sixteenth-note run: each tick holds two notes, shown as a pair of tiles.
    const auto data = scratch("double-data");
    ASSERT_EQ(runGame("--size 108x192 --frames 2", data.string()).exitCode, 0);
    {
        auto opened = platform::LocalStore::open(data / "AppData.db");
        opened.store->set("selectedSongName", "Canon in D");
        ASSERT_TRUE(opened.store->save().ok());
    }
    const auto report = scratch("double.json");
    const auto o =
        runGame("--size 108x192 --frames 1300 --seed 4 --switch SHOULD_AUTO_PLAY_GAME=true --report " +
                    report.string(),
                data.string());
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto doc = readJson(report);
    ASSERT_EQ(doc["song"], "Canon in D");
    std::vector<std::pair<nlohmann::json, nlohmann::json>> pairs;
    const auto& tiles = doc["tiles"];
    for (std::size_t i = 1; i < tiles.size(); ++i) {
        if (tiles[i]["frame"] == tiles[i - 1]["frame"]) {
            pairs.emplace_back(tiles[i - 1], tiles[i]);
        }
    }
    ASSERT_EQ(pairs.size(), 8u) << "the run of sixteen sixteenths";
    for (const auto& [first, second] : pairs) {
        EXPECT_EQ((first["lane"].get<int>() + 2) % 4, second["lane"].get<int>()) << "two lanes apart";
        EXPECT_EQ(second["uniqueId"].get<int>(), first["uniqueId"].get<int>() + 1);
    }
    // Both notes of each pair were heard: the run's sixteen sixteenths, in order.
    std::vector<std::string> run;
    for (const auto& n : doc["notes"]) {
        if (n["serial"].get<std::string>().rfind("l16", 0) == 0) {
            run.push_back(n["serial"].get<std::string>());
        }
    }
    const std::vector<std::string> written = {"l16o5d",  "l16o5e", "l16o5f+", "l16o5g", "l16o5a", "l16o5b",
                                              "l16o5g",  "l16o5a", "l16o5f+", "l16o5e", "l16o5d", "l16o5e",
                                              "l16o5f+", "l16o5g", "l16o5e",  "l16o5c+"};
    EXPECT_EQ(run, written);
    EXPECT_FALSE(doc.contains("failures"));
}

TEST(GameScenario, StartScreenAtPhoneSizeShowsTheStartTileAndTheBoard) {
    const auto shot = scratch("start.png");
    const auto report = scratch("start.json");
    // The game opens once its samples are loaded, well within half a second.
    const auto o = runGame("--size 1080x1920 --frames 31 --seed 1 --screenshot 30:" + shot.string() +
                               " --report " + report.string(),
                           scratch("start-data").string());
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto img = platform::ImageFile::load(shot.string());
    ASSERT_TRUE(img);
    auto pixel = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * 1080 + static_cast<std::size_t>(x)) * 4;
        return std::array<int, 3>{img->rgba[i], img->rgba[i + 1], img->rgba[i + 2]};
    };
    // The start tile on lane 0, one row above the bottom edge (a row is 341 units of 1.40625
    // pixels), beside its label: blue.
    const auto start = pixel(60, 1920 - static_cast<int>(341 * 1.40625) - 40);
    EXPECT_LT(start[0], 100);
    EXPECT_GT(start[2], 150);
    // An empty lane at the bottom: the warm paper (or one of its fine strips).
    const auto paper = pixel(1000, 1890);
    EXPECT_NEAR(paper[0], 0xE6, 12);
    EXPECT_NEAR(paper[1], 0xD7, 12);
    EXPECT_NEAR(paper[2], 0xD0, 12);
}

// A pressed one-row tile is filled within its own rounded outline: the paper just outside its corners and
// just beyond its bottom and top edges shows no trace of the fill, which reaches across to its sides.
TEST(GameScenario, PressedFillStaysInsideTheTilesRoundedCorners) {
    const auto shot = scratch("pressed.png");
    const auto o = runGame(
        "--size 768x1024 --frames 252 --seed 3 --switch SHOULD_AUTO_PLAY_GAME=true --screenshot 250:" +
            shot.string(),
        scratch("pressed-data").string());
    if (o.exitCode != 0 && o.output.find("debug switches are fixed") != std::string::npos) {
        GTEST_SKIP() << "auto-play needs a development build (KEYRUSH_DEV_SWITCHES)";
    }
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto image = platform::ImageFile::load(shot.string());
    ASSERT_TRUE(image);
    auto pixel = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image->width) +
                               static_cast<std::size_t>(x)) *
                              4;
        return std::array<int, 3>{image->rgba[i], image->rgba[i + 1], image->rgba[i + 2]};
    };
    auto isFill = [&](int x, int y) {
        const auto p = pixel(x, y);
        return p[0] < 120 && p[2] > p[0] + 40; // the cool blue over a black tile
    };
    auto isPaper = [&](int x, int y) {
        const auto p = pixel(x, y);
        return p[0] > 200 && p[1] > 185 && p[2] > 175;
    };
    // The pressed tile: a lane whose middle is filled at the guideline's height.
    int lane = -1;
    const int probeY = 1024 - 128;
    for (int l = 0; l < 4 && lane < 0; ++l) {
        if (isFill(l * 192 + 40, probeY)) {
            lane = l;
        }
    }
    ASSERT_GE(lane, 0) << "no pressed tile at the guideline in " << shot;
    const int middle = lane * 192 + 40; // clear of the circle, the line and the note
    int bottom = probeY;
    while (bottom + 1 < 1024 && isFill(middle, bottom + 1)) {
        ++bottom;
    }
    int top = probeY;
    while (top > 0 && isFill(middle, top - 1)) {
        --top;
    }
    ASSERT_GT(bottom - top, 200) << "a whole row is filled";
    const int left = lane * 192 + 3;
    const int right = lane * 192 + 188;
    for (const auto& [x, y, what] :
         {std::tuple{left + 1, bottom - 1, "bottom left"}, std::tuple{right - 1, bottom - 1, "bottom right"},
          std::tuple{left + 1, top + 1, "top left"}, std::tuple{right - 1, top + 1, "top right"}}) {
        EXPECT_TRUE(isPaper(x, y)) << what << " corner at " << x << "," << y << " of " << shot;
    }
    // Nor just beyond its bottom and top edges.
    for (const int dy : {2, 4}) {
        EXPECT_TRUE(isPaper(middle, bottom + dy)) << dy << " below the bottom edge at " << bottom;
        EXPECT_TRUE(isPaper(middle, top - dy)) << dy << " above the top edge at " << top;
    }
    EXPECT_TRUE(isFill(left + 2, (top + bottom) / 2)) << "the fill reaches the tile's left side";
    EXPECT_TRUE(isFill(right - 2, (top + bottom) / 2)) << "and its right side";
}

} // namespace
