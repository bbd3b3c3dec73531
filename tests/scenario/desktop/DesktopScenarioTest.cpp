// The program on desktop set-ups: frame rates, window shapes, dialogs over the game, run headless
// (and, where a window is needed, in a real one under a virtual display) and judged by the report
// and the screenshots.
#include "platform/display/ImageFile.hpp"
#include "tests/support/ProgramRun.hpp"
#include "tests/support/ScreenshotPixels.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using program_run::Outcome;
using program_run::readJson;
using program_run::run;

// Shared by the tests below, so file names carry a prefix of their own test, and the shape or
// frame rate where a loop needs results kept apart.
const program_run::ScratchFolder scratch("kr-desktop");
const program_run::HeadlessGame runGame{.options = "--switch SHOULD_START_IN_GAME=true"};
using program_run::haveVirtualDisplay;

// The real window (X11, whatever the tests' environment asks of SDL) on a virtual display of its
// own; `env` goes before the program.
Outcome runWindow(const std::string& env, const std::string& args, const std::string& dataDir) {
    // `env` comes after the fixed assignments and before xvfb-run, so the program inherits it
    // through xvfb-run. Leak detection is off so that a leak report cannot change the exit code
    // the tests assert.
    return run("LSAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 " + env + " xvfb-run " +
               program_run::ownDisplayOptions(200) + " -s '-screen 0 1920x1200x24' " +
               std::string(KEYRUSH_EXECUTABLE) + " --install-dir " + KEYRUSH_SOURCE_DIR +
               " --switch SHOULD_START_IN_GAME=true --data-dir " + dataDir + " " + args);
}

// Ask this before asserting the exit code: a build that refuses the switches should skip the test,
// not fail it.
bool needsDevelopmentBuild(const Outcome& o) {
    return program_run::switchesAreFixed(o);
}

// An auto-played game's notes: (serial, milliseconds after the first note).
struct HeardNote {
    std::string serial;
    // Counted from the first note, so a different delay before the music starts cancels out when
    // two runs are compared.
    double sinceFirstMs;
};

// Notes at 500 and 750 ms come back as 0 and 250. A report without notes gives an empty list, so
// callers check the size before they trust a comparison.
std::vector<HeardNote> heardNotes(const nlohmann::json& report) {
    std::vector<HeardNote> notes;
    if (!report.contains("notes") || report["notes"].empty()) {
        return notes;
    }
    const double first = report["notes"][0]["timeMs"].get<double>();
    for (const auto& n : report["notes"]) {
        notes.push_back({n["serial"].get<std::string>(), n["timeMs"].get<double>() - first});
    }
    return notes;
}

TEST(DesktopScenario, NotesSoundAtTheSameTimesAtThirtySixtyAndOneHundredTwentyFramesASecond) {
    // 15 seconds of an auto-played game: the first pass of the start song, with its speed-up
    // frames still to come, so the tile speed per frame decides every time.
    std::vector<std::vector<HeardNote>> runs;
    // The frame count grows with the rate (450, 900 and 1800 frames), so each run covers the same
    // 15 seconds of game time with the same seed.
    for (const int fps : {30, 60, 120}) {
        const auto report = scratch("fps" + std::to_string(fps) + ".json");
        const auto o = runGame("--size 192x256 --seed 3 --fps " + std::to_string(fps) + " --frames " +
                                   std::to_string(15 * fps) +
                                   " --switch SHOULD_AUTO_PLAY_GAME=true --report " + report.string(),
                               scratch("fps" + std::to_string(fps) + "-data").string());
        if (needsDevelopmentBuild(o)) {
            GTEST_SKIP() << "auto-play needs a development build (KEYRUSH_DEV_SWITCHES)";
        }
        ASSERT_EQ(o.exitCode, 0) << o.output;
        runs.push_back(heardNotes(readJson(report)));
        // The comparison below stops at the shorter list, so without this a run that heard almost
        // nothing could pass.
        ASSERT_GT(runs.back().size(), 50u) << fps << " fps: most of the song was heard";
    }
    // Index 1 is the 60 fps run, by the order of the rates above; the loop and its 30 or 120 label
    // rely on that order too.
    const auto& reference = runs[1];
    for (std::size_t r : {0u, 2u}) {
        const std::size_t n = std::min(runs[r].size(), reference.size());
        // A note close to the 15 second cut may fall inside one run and outside another, so a run
        // may be up to two notes shorter than the reference.
        ASSERT_GE(n + 2, reference.size()) << "as many notes within 15 s";
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(runs[r][i].serial, reference[i].serial) << "note " << i;
            // One sample of 44.1 kHz is 0.023 ms.
            ASSERT_NEAR(runs[r][i].sinceFirstMs, reference[i].sinceFirstMs, 0.05)
                << "note " << i << " at " << (r == 0 ? 30 : 120) << " fps against 60 fps";
        }
    }
}

// Each case plays a script of input against the alert and then reads from the report at which
// frame the game started. Input that leaked through would start the game too early, or start it
// when it should not start at all.
TEST(DesktopScenario, AnOpenAlertKeepsClicksTouchesAndKeysFromTheGameBeneath) {
    // A damaged save: the game opens under the alert that says so.
    struct Case {
        const char* label;
        const char* script;
        int startFrame; // 0: the game never starts
    };
    // In the first case the click at 40, the touch at 50 and the Space at 60 belong to the alert,
    // so the start is due at 90. In the last, D goes down at 40 under the alert, Space closes it
    // at 41, and the release at 60 must not count as play.
    const Case cases[] = {
        {"a click inside the alert, a touch on the START tile under its shadow, Space closing it, Space "
         "starting",
         "40 press 384 480\n41 release 384 480\n50 touch-begin 1 96 640\n51 touch-end 1 96 640\n"
         "60 key SPACE\n90 key SPACE\n",
         90},
        {"Enter closes the alert; the START tile then takes the touch",
         "60 key ENTER\n80 touch-begin 1 96 640\n81 touch-end 1 96 640\n", 80},
        {"clicking the alert's OK closes it; a second Space starts",
         "40 press 384 690\n41 release 384 690\n70 key SPACE\n", 70},
        {"keys held on the alert never reach the game", "40 key-down D\n41 key SPACE\n60 key-up D\n", 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A data folder per case, so that whatever an earlier run did to its damaged save cannot
        // change what this one finds.
        const auto data = scratch("damaged-" + std::to_string(++n));
        std::filesystem::create_directories(data);
        std::ofstream(data / "AppData.db") << std::string(4096, 'x'); // not a database
        const auto script = scratch("damaged.txt");
        // The unnamed stream closes at the end of the statement, so the script is complete on disk
        // before the program reads it.
        std::ofstream(script) << c.script;
        const auto report = scratch("damaged.json");
        const auto o =
            runGame("--frames 150 --seed 5 --script " + script.string() + " --report " + report.string(),
                    data.string());
        ASSERT_EQ(o.exitCode, 0) << c.label << "\n" << o.output;
        const auto doc = readJson(report);
        // A game that never started leaves both keys out of the report, so their absence is the
        // check; indexing them in the constant document would not be valid.
        if (c.startFrame == 0) {
            EXPECT_FALSE(doc.contains("gameStarts")) << c.label << ": " << doc.dump();
            EXPECT_FALSE(doc.contains("failures")) << c.label;
            continue;
        }
        ASSERT_TRUE(doc.contains("gameStarts")) << c.label;
        // Exactly one start: a leaked tap followed by the intended key must not pass as two.
        ASSERT_EQ(doc["gameStarts"].size(), 1u) << c.label;
        EXPECT_EQ(doc["gameStarts"][0]["frame"], c.startFrame) << c.label;
        // Nothing before the start was taken by the board: the first tile is not lost unseen.
        if (doc.contains("failures")) {
            // For a start at 90 the first failure must come after frame 120. An earlier one would
            // mean that input from before the start had been played on the board.
            EXPECT_GT(doc["failures"][0]["frame"].get<int>(), c.startFrame + 30) << c.label;
        }
    }
}

TEST(DesktopScenario, EnterOnTheResultsPlaysAgainOnceTheButtonsAreIn) {
    for (const char* key : {"ENTER", "SPACE"}) {
        // Script and report are overwritten for the second key, which is fine because the first
        // run has ended by then; the data folders are separate.
        const auto script = scratch("results-key.txt");
        // 480: the buttons are in.
        std::ofstream(script) << "480 key " << key << "\n";
        const auto report = scratch("results-key.json");
        // Ending the game after a few tiles brings the results in well before frame 480. The key
        // then has ten frames to bring the piano screen back before the run stops at 490.
        const auto o = runGame("--frames 490 --seed 3 --switch SHOULD_AUTO_PLAY_GAME=true --switch "
                               "AUTO_PLAY_TILES_BEFORE_END=5 --script " +
                                   script.string() + " --report " + report.string(),
                               scratch(std::string("results-key-data-") + key).string());
        if (needsDevelopmentBuild(o)) {
            GTEST_SKIP() << "auto-play needs a development build (KEYRUSH_DEV_SWITCHES)";
        }
        ASSERT_EQ(o.exitCode, 0) << o.output;
        EXPECT_EQ(readJson(report)["screens"],
                  nlohmann::json::array({"PlayablePianoScreen", "GameOverScreen", "PlayablePianoScreen"}))
            << key;
    }
}

TEST(DesktopScenario, TheFirstWindowIsTheLargestThreeByFourOnTheScreenAndFullScreenIsRemembered) {
    if (!haveVirtualDisplay()) {
        GTEST_SKIP() << "needs xvfb-run";
    }
    struct Case {
        const char* label;
        const char* screen;
        bool fullscreenSaved;
        const char* size;
    };
    // The expected width is three quarters of the screen's height: 768 gives 576 and 1080 gives
    // 810. A saved full screen takes the whole 1366x768 instead.
    const Case cases[] = {
        {"a laptop screen", "1366x768", false, "576x768"},
        {"a monitor", "1920x1080", false, "810x1080"},
        {"full screen, as chosen last time", "1366x768", true, "1366x768"},
    };
    for (const auto& c : cases) {
        // The laptop screen occurs twice, so the full-screen case gets a folder name of its own;
        // otherwise it would share saved settings with the first case.
        const auto data = scratch(std::string("first-window-data-") + (c.fullscreenSaved ? "fs" : c.screen));
        std::filesystem::create_directories(data);
        if (c.fullscreenSaved) {
            std::ofstream(data / "window.json") << R"({"fullscreen": true})";
        }
        const auto report = scratch("first-window.json");
        // Built here and not through runWindow, which fixes the display at 1920x1200 and starts in
        // the game. No --size is passed, since the size the program picks is what is tested.
        const auto o =
            run("LSAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software xvfb-run " +
                program_run::ownDisplayOptions(200) + " -s '-screen 0 " + std::string(c.screen) + "x24' " +
                KEYRUSH_EXECUTABLE + " --install-dir " + KEYRUSH_SOURCE_DIR + " --data-dir " + data.string() +
                " --frames 30 --report " + report.string());
        ASSERT_EQ(o.exitCode, 0) << c.label << "\n" << o.output;
        EXPECT_EQ(readJson(report)["size"], c.size) << c.label;
    }
}

TEST(DesktopScenario, TheSoftwareRenderersWindowIsPacedToTheFrameRate) {
    if (!haveVirtualDisplay()) {
        GTEST_SKIP() << "needs xvfb-run";
    }
    // SDL's software renderer says its present waits for the display and returns at once.
    const auto report = scratch("software-window.json");
    const auto o = runWindow("SDL_RENDER_DRIVER=software", "--frames 600 --report " + report.string(),
                             scratch("software-window-data").string());
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto doc = readJson(report);
    ASSERT_TRUE(doc.contains("framePacing")) << doc.dump();
    const auto& pacing = doc["framePacing"];
    // rfind with position 0 can match only at the start, so this is a prefix test: the renderer's
    // name may go on after "software".
    EXPECT_EQ(doc["renderer"].get<std::string>().rfind("software", 0), 0u) << doc["renderer"];
    // Number of intervals times their mean gives the time the run took. With about 599 intervals,
    // 9.5 s needs a mean near 15.9 ms; frames that did not wait would finish far sooner. There is
    // no upper bound, so a slow machine does not fail the test.
    const double seconds = pacing["intervals"].get<double>() * pacing["meanMs"].get<double>() / 1000.0;
    EXPECT_GE(seconds, 9.5) << pacing.dump();
}

// Compares the gaps between neighbouring notes with those at 768x1024, where a row is a whole 256
// units. Rows of 341, 257 or 255 would show any rounding of the row height as drift in the gaps.
TEST(DesktopScenario, NotesStayOnTheSongsGridAtOddRowHeightsThroughASpeedUp) {
    // Rows of 256 units at 768x1024; of 341 at 1080x1920, 257 at 768x1030, 255 at 1023x767.
    auto play = [](const std::string& size) {
        const auto report = scratch("grid-" + size + ".json");
        const auto o = runGame("--size " + size +
                                   " --frames 3200 --seed 3 --switch SHOULD_AUTO_PLAY_GAME=true --report " +
                                   report.string(),
                               scratch("grid-" + size + "-data").string());
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and this lambda
        // returns the report.
        EXPECT_EQ(o.exitCode, 0) << o.output;
        return readJson(report);
    };
    const auto reference = play("768x1024");
    if (reference.is_null() || !reference.contains("notes")) {
        GTEST_SKIP() << "auto-play needs a development build (KEYRUSH_DEV_SWITCHES)";
    }
    const auto& expected = reference["notes"];
    ASSERT_GE(reference["speedUps"].size(), 1u) << "the second, faster pass has begun";
    for (const std::string size : {"1080x1920", "768x1030", "1023x767"}) {
        const auto doc = play(size);
        const auto& notes = doc["notes"];
        ASSERT_GE(doc["speedUps"].size(), 1u) << size;
        // Taken from this run's own report, since the frame at which the speed-up comes can differ
        // with the window's shape.
        const int speedUp = doc["speedUps"][0]["frame"].get<int>();
        const std::size_t n = std::min(notes.size(), expected.size());
        ASSERT_GT(n, 200u) << size;
        // Gaps are compared, not times since the first note: the pause between the passes differs
        // by shape and would shift every later note, whereas here it touches a single gap.
        for (std::size_t i = 1; i < n; ++i) {
            ASSERT_EQ(notes[i]["serial"], expected[i]["serial"]) << size << " note " << i;
            // With a speed-up at frame 1500, notes at frames 1490 and 1510 lie on either side and
            // their gap is left out; the next gap, from 1510 on, is compared again.
            if (notes[i - 1]["frame"].get<int>() < speedUp && notes[i]["frame"].get<int>() >= speedUp) {
                continue; // the bonus stage between the passes lasts as long as the screen is tall
            }
            const double gap = notes[i]["timeMs"].get<double>() - notes[i - 1]["timeMs"].get<double>();
            const double expectedGap =
                expected[i]["timeMs"].get<double>() - expected[i - 1]["timeMs"].get<double>();
            // 0.023 ms is one sample at 44.1 kHz, so neighbouring notes may differ from the
            // reference by no more than that.
            ASSERT_NEAR(gap, expectedGap, 0.023) << size << ": note " << i << " after the one before it";
        }
    }
}

// What a player must see, wherever the window's shape puts it.
using screenshot_pixels::countNear;
using screenshot_pixels::Rgb;
// Also the tone looked for as the score on the results screen, in expectResultsInside.
constexpr Rgb kPauseBars{0x3B, 0x2F, 0x4A};
constexpr Rgb kScoreRed{0xE5, 0x48, 0x5C};
constexpr Rgb kPressedBlue{0x53, 0x78, 0x94};
// The paper and the lane lines differ by only 20 to 26 in each channel, so the checks for either
// pass a tolerance of 6 in place of the default 14, which could mix them up.
constexpr Rgb kPaper{0xE6, 0xD7, 0xD0};
constexpr Rgb kLaneLine{0xD2, 0xBF, 0xB6};
constexpr Rgb kCoral{0xFF, 0x74, 0x63};
constexpr Rgb kStarGold{0xFF, 0xB0, 0x20};

struct Shot {
    platform::PixelImage image;
    [[nodiscard]] int w() const { return image.width; }
    [[nodiscard]] int h() const { return image.height; }
    // Pixels near a colour within a band of the window given in fractions of its size.
    [[nodiscard]] int count(Rgb colour, double left, double top, double right, double bottom,
                            int tolerance = 14) const {
        // Fractions become pixels here: left 0.5 and right 1 in a 1000 pixel wide shot cover x
        // from 500 to 1000. The same call thus fits every window shape.
        return countNear(image, {left * w(), top * h()}, {right * w(), bottom * h()}, colour, tolerance);
    }
};

// A file that cannot be loaded gives an empty image and no error, so the expect functions assert
// first that the image is not empty.
Shot loadShot(const std::filesystem::path& path, const std::string& keepAs) {
    Shot shot{platform::ImageFile::load(path.string()).value_or(platform::PixelImage{})};
    if (!shot.image.empty()) {
        screenshot_pixels::keep(shot.image, keepAs, shot.w(), shot.h());
    }
    return shot;
}

// The board in play: the pause button and the score at the top, pressed tiles reaching the
// guideline near the bottom, and the paper at the sides of a wide window.
void expectBoardInside(const Shot& shot, const std::string& label) {
    // A failed ASSERT leaves only this function; the calling test carries on with its next
    // picture.
    ASSERT_FALSE(shot.image.empty()) << label;
    EXPECT_GT(shot.count(kPauseBars, 0, 0, 0.5, 0.35), 80) << label << ": the pause button";
    EXPECT_GT(shot.count(kScoreRed, 0.2, 0, 0.8, 0.35, 20), 80) << label << ": the score";
    EXPECT_GT(shot.count(kPressedBlue, 0, 0.5, 1, 1, 16), 500) << label << ": pressed tiles at the guideline";
    // True when the window is wider than 3:4, with a little slack for rounding. 1000x700 gives
    // 4000 against 2108, so paper is expected; 768x1024 gives 3072 against 3080 and 600x1000 gives
    // 2400 against 3008, so it is not.
    if (shot.w() * 4 > shot.h() * 3 + 8) {
        EXPECT_GT(shot.count(kPaper, 0, 0.3, 0.02, 0.7, 6), 0) << label << ": paper at the left";
        EXPECT_GT(shot.count(kPaper, 0.98, 0.3, 1, 0.7, 6), 0) << label << ": paper at the right";
    }
}

// A game laid out again for its window, as one started at that size: the pause button and the
// score in the window's top band, and the board's lanes reaching its top and bottom edges (a game
// only fitted into a taller window shows them lower, below a band of bare paper).
void expectBoardFillsTheWindow(const Shot& shot, const std::string& label) {
    ASSERT_FALSE(shot.image.empty()) << label;
    // The same marks as in expectBoardInside but held to the top 15 and 18 percent instead of 35,
    // which a board merely centred in a tall window would miss.
    EXPECT_GT(shot.count(kPauseBars, 0, 0, 0.5, 0.15), 80) << label << ": the pause button at the top";
    EXPECT_GT(shot.count(kScoreRed, 0.2, 0, 0.8, 0.18, 20), 80) << label << ": the score at the top";
    // A fortieth of the height is the 2.5 percent strip counted below, so the demand is on average
    // one line pixel per row: 25 pixels for a window 1000 high.
    const int band = shot.h() / 40;
    EXPECT_GE(shot.count(kLaneLine, 0, 0, 1, 0.025, 6), band) << label << ": the lanes at the top edge";
    EXPECT_GE(shot.count(kLaneLine, 0, 0.975, 1, 1, 6), band) << label << ": the lanes at the bottom edge";
}

// The results: the top bar's star counter at the top, the big play button at the bottom.
void expectResultsInside(const Shot& shot, const std::string& label) {
    ASSERT_FALSE(shot.image.empty()) << label;
    // These limits are pixel counts, not shares of the window, so they have to hold in the
    // smallest shape tested as well as the largest.
    EXPECT_GT(shot.count(kStarGold, 0, 0, 1, 0.12, 24), 200) << label << ": the top bar's stars";
    EXPECT_GT(shot.count(kCoral, 0, 0.6, 1, 1, 30), 2000) << label << ": the play button";
    EXPECT_GT(shot.count(kPauseBars, 0.2, 0.2, 0.8, 0.55, 20), 200) << label << ": the score";
}

struct WindowShape {
    int width, height;
    // Serves as the value of --size as well as part of file names and failure labels.
    [[nodiscard]] std::string size() const { return std::to_string(width) + "x" + std::to_string(height); }
};
// Three shapes wider than 3:4, one taller, and 768x1024, which is exactly 3:4.
const WindowShape kShapes[] = {{1366, 768}, {1920, 1080}, {1000, 700}, {600, 1000}, {768, 1024}};

TEST(DesktopScenario, EveryWindowShapeShowsTheBoardThePauseDialogAndTheResultsWhole) {
    for (const auto& shape : kShapes) {
        const std::string name = "shape-" + shape.size();
        const auto script = scratch(name + ".txt");
        // Escape falls between the two screenshots at 120 and 200, so a single run shows first the
        // board and then the pause dialog over it.
        std::ofstream(script) << "150 key ESCAPE\n";
        const auto o =
            runGame("--size " + shape.size() + " --frames 200 --seed 3 --script " + script.string() +
                        " --switch SHOULD_AUTO_PLAY_GAME=true --screenshot 120:" +
                        scratch(name + "-board.png").string() +
                        " --screenshot 200:" + scratch(name + "-pause.png").string(),
                    scratch(name + "-data").string());
        if (needsDevelopmentBuild(o)) {
            GTEST_SKIP() << "auto-play needs a development build (KEYRUSH_DEV_SWITCHES)";
        }
        ASSERT_EQ(o.exitCode, 0) << o.output;
        expectBoardInside(loadShot(scratch.written(name + "-board.png"), "board"), shape.size());
        const Shot pause = loadShot(scratch.written(name + "-pause.png"), "pause");
        // RESUME is filled, RESTART and QUIT are outlined below it: all three on screen.
        EXPECT_GT(pause.count(kCoral, 0, 0, 1, 1, 30), 3000) << shape.size() << ": the pause dialog";
        // Only the lower 45 percent is counted, so coral higher up cannot stand in for the lowest
        // button.
        EXPECT_GT(pause.count(kCoral, 0, 0.55, 1, 1, 30), 300) << shape.size() << ": the QUIT button";

        // A run of its own, because the first one ends paused. It needs no skip check: the run
        // above has already shown that this build accepts the switches.
        const auto results = runGame("--size " + shape.size() +
                                         " --frames 500 --seed 3 --switch SHOULD_AUTO_PLAY_GAME=true"
                                         " --switch AUTO_PLAY_TILES_BEFORE_END=5 --screenshot 500:" +
                                         scratch(name + "-results.png").string(),
                                     scratch(name + "-results-data").string());
        ASSERT_EQ(results.exitCode, 0) << results.output;
        expectResultsInside(loadShot(scratch.written(name + "-results.png"), "results"), shape.size());
    }
}

// Plays one game through five resizes and the same game with none, then compares notes and
// screens. The screenshots show whether each new shape was really laid out again.
TEST(DesktopScenario, AGameResizedInPlayKeepsItsTimesAndTheResultsLayOutAgain) {
    const auto script = scratch("resized.txt");
    // The first three resizes fall in play and the last two on the results. Screenshots follow 30
    // frames after each, or 40 after the last, to let the new layout settle.
    std::ofstream(script) << "100 resize 1000 700\n"
                             "160 resize 600 1000\n"
                             "220 resize 1920 1080\n"
                             "620 resize 600 1000\n"
                             "660 resize 1366 768\n";
    const auto report = scratch("resized.json");
    const auto o = runGame("--size 768x1024 --frames 700 --seed 3 --script " + script.string() +
                               " --switch SHOULD_AUTO_PLAY_GAME=true --switch AUTO_PLAY_TILES_BEFORE_END=12" +
                               " --screenshot 130:" + scratch("resized-130.png").string() +
                               " --screenshot 190:" + scratch("resized-190.png").string() +
                               " --screenshot 250:" + scratch("resized-250.png").string() +
                               " --screenshot 650:" + scratch("resized-650.png").string() +
                               " --screenshot 700:" + scratch("resized-700.png").string() + " --report " +
                               report.string(),
                           scratch("resized-data").string());
    if (needsDevelopmentBuild(o)) {
        GTEST_SKIP() << "auto-play needs a development build (KEYRUSH_DEV_SWITCHES)";
    }
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto reference = scratch("unresized.json");
    // Same size, seed, length and switches but no script, so the resizes are the one difference in
    // what the two games are given.
    ASSERT_EQ(runGame("--size 768x1024 --frames 700 --seed 3 --switch SHOULD_AUTO_PLAY_GAME=true"
                      " --switch AUTO_PLAY_TILES_BEFORE_END=12 --report " +
                          reference.string(),
                      scratch("unresized-data").string())
                  .exitCode,
              0);
    // The song kept its time through the resizes: every note as in the window left alone.
    const auto heard = heardNotes(readJson(report));
    const auto expected = heardNotes(readJson(reference));
    // Two empty lists would be equal, so the reference must have notes before the comparison means
    // anything. The equal sizes asserted next also keep the loop's index valid for both.
    ASSERT_GT(expected.size(), 10u);
    ASSERT_EQ(heard.size(), expected.size());
    for (std::size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].serial, expected[i].serial) << i;
        // Nearly exact equality, unlike the tolerance between frame rates: both games run at the
        // same rate, so a resize has no reason to move a note at all.
        EXPECT_DOUBLE_EQ(heard[i].sinceFirstMs, expected[i].sinceFirstMs) << i;
    }
    // A resize must not restart the game or add a screen, so the sequence of screens has to match
    // too.
    EXPECT_EQ(readJson(report)["screens"], readJson(reference)["screens"]);
    const std::pair<const char*, const char*> inPlay[] = {{"resized-130.png", "1000x700 in play"},
                                                          {"resized-190.png", "600x1000 in play"},
                                                          {"resized-250.png", "1920x1080 in play"}};
    for (const auto& [file, label] : inPlay) {
        const Shot shot = loadShot(scratch.written(file), "resized-board");
        // The first check finds the parts anywhere they may sit in the window; the second rejects
        // a board that was only scaled to fit.
        expectBoardInside(shot, label);
        expectBoardFillsTheWindow(shot, label);
    }
    // By frame 650 the results have gone from 1920x1080 to 600x1000, and by 700 back to a wide
    // window, so the layout is tested in both directions.
    expectResultsInside(loadShot(scratch.written("resized-650.png"), "resized-results"),
                        "results at 600x1000");
    expectResultsInside(loadShot(scratch.written("resized-700.png"), "resized-results"),
                        "results at 1366x768");
}

} // namespace
