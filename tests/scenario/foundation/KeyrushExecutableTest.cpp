// The keyrush executable run as a person or a script would run it.
#include "platform/display/ImageFile.hpp"
#include "platform/store/LocalStore.hpp"
#include "tests/support/ClosedPort.hpp"
#include "tests/support/ProgramRun.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {

using program_run::Outcome;

// Starts the built program as a child process and judges it by what a caller outside can see: exit
// code, printed output, report, screenshots and saved data. A typical test prepares files under a
// path of its own, runs the program with flags pointing there, reads back what was written and
// removes it. The codes tested are 0 for a good run, 1 for a run that failed and 2 for a mistake
// on the command line. This wrapper serves the plain cases; tests that need another environment or
// leak checking call program_run directly.
Outcome run(const std::string& args, const std::string& env = "") {
    return program_run::runKeyrush(args, env);
}

// The same name gives the same path throughout one process, which the hostile configuration test
// relies on when it asks for its data folder twice: once to pass it on and once to remove it.
std::string temp(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("kr-exe-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

TEST(KeyrushExecutable, HeadlessRunWritesScreenshotAndReport) {
    const std::string shot = temp("start.png");
    const std::string report = temp("report.json");
    // One frame more than the screenshot needs, so the run carries on after the picture is taken
    // and the report must count 31 frames, not 30.
    const Outcome o = run(
        "--headless --size 1080x1920 --frames 31 --switch SHOULD_START_IN_GAME=true --screenshot 30:" + shot +
        " --report " + report);
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto img = platform::ImageFile::load(shot);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 1080);
    EXPECT_EQ(img->height, 1920);
    // Once the samples are in, the board's paper colour fills an empty lane near the bottom.
    const std::size_t i = (static_cast<std::size_t>(1900) * 1080 + 1000) * 4;
    EXPECT_NEAR(img->rgba[i], 0xE6, 2);
    EXPECT_NEAR(img->rgba[i + 1], 0xD7, 2);
    EXPECT_NEAR(img->rgba[i + 2], 0xD0, 2);
    std::ifstream in(report);
    const auto doc = nlohmann::json::parse(in);
    EXPECT_EQ(doc["frames"], 31);
    EXPECT_TRUE(doc["errors"].empty());
    std::filesystem::remove(shot);
    std::filesystem::remove(report);
}

TEST(KeyrushExecutable, CommandLineMistakesExitWithTwoAndSayWhy) {
    const Outcome unknown = run("--headless --frobnicate");
    // The code 2 sets a mistyped command apart from a run that started and failed, which gives 1.
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.output.find("unknown option \"--frobnicate\""), std::string::npos) << unknown.output;

    const std::string script = temp("bad.script");
    std::ofstream(script) << "1 press 10 10\n# fine\n3 tap 1 2\n";
    const Outcome bad = run("--headless --frames 2 --script " + script);
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.output.find(script + ":3: unknown event \"tap\""), std::string::npos) << bad.output;
    std::filesystem::remove(script);
}

// The text is a std::string because one case is put together at run time. inError is only a part
// of the expected message, so the wording around it may change.
struct HostileConfiguration {
    const char* label;
    std::string text;
    const char* inError;
};

// A configuration that cannot be used stops the game with its clear error, in the report too:
// nothing crashes on the way, whatever the document holds.
TEST(KeyrushExecutable, HostileConfigurationsEndWithAReport) {
    // The first document has balanced brackets and is refused for its depth alone, which is what
    // would exhaust the stack of a reader that calls itself per level. The second is broken by its
    // bytes: 0xFF cannot occur in UTF-8.
    const HostileConfiguration cases[] = {
        {"100000 levels under a song's key",
         "{\"settings\": {}, \"songs\": {\"s\": {\"mainTrack\": " + std::string(100000, '[') +
             std::string(100000, ']') + "}}}",
         "deeper than 128 levels"},
        {"bytes that are not UTF-8", "{\"settings\": {\"gameName\": \"caf\xe9\xff\"}}", "invalid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::filesystem::path install = temp("install");
        std::filesystem::remove_all(install);
        std::filesystem::create_directories(install / "assets");
        std::ofstream(install / "assets" / "config.json", std::ios::binary) << c.text;
        const std::string report = temp("hostile-report.json");
        // Both cases use the same report path. A report left from before would otherwise be read
        // as this run's own.
        std::filesystem::remove(report);
        // Leak detection is turned off for the child because a leak found at exit would replace
        // the exit code, and the checks below need the program's own.
        const Outcome o = program_run::run("LSAN_OPTIONS=detect_leaks=0 " + std::string(KEYRUSH_EXECUTABLE) +
                                           " --headless --frames 5 --install-dir " + install.string() +
                                           " --data-dir " + temp("hostile-data") + " --report " + report);
        EXPECT_NE(o.exitCode, 0);
        // A shell reports a child killed by signal n as 128 + n, so a segmentation fault would
        // show as 139. Any lower code above zero means the program chose to stop.
        EXPECT_LT(o.exitCode, 128) << "a signal: " << o.output.substr(0, 400);
        const auto doc = program_run::readJson(report);
        // Has to stop the test here, since the lines below index into the document.
        ASSERT_TRUE(doc.is_object()) << "no report: " << o.output.substr(0, 400);
        ASSERT_FALSE(doc["errors"].empty());
        EXPECT_NE(doc["errors"][0].get<std::string>().find(c.inError), std::string::npos) << doc.dump();
        std::filesystem::remove_all(install);
        std::filesystem::remove(report);
        std::filesystem::remove_all(temp("hostile-data"));
    }
}

TEST(KeyrushExecutable, WindowWithoutADisplayPointsAtHeadless) {
    // Removes the variables through which SDL would find a display or be told which driver to use,
    // so the result does not depend on the desktop the tests run on. The message must name the
    // flag that would have worked.
    const Outcome o = run("--frames 1", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.output.find("--headless"), std::string::npos) << o.output;
}

TEST(KeyrushExecutable, HelpExplainsEveryFlagWithExitZero) {
    const Outcome o = run("--help");
    EXPECT_EQ(o.exitCode, 0) << o.output;
    // A missing flag does not end the loop, so one run lists all those absent from the help text.
    for (const char* flag : {"--headless", "--seed", "--screenshot", "--report", "--audio-out", "--switch"}) {
        EXPECT_NE(o.output.find(flag), std::string::npos) << flag;
    }
}

// The report names the seed the run used: 1 when none is given, and 0 when 0 is given.
TEST(KeyrushExecutable, ReportNamesTheSeedUsed) {
    const std::string report = temp("seed.json");
    // The first element spells out its type, and the bare braces after it take the same one. The
    // empty flag tests the default, and 0 would catch code that takes a zero seed for one not
    // given.
    for (const auto& [flag, seed] : {std::pair<std::string, int>{"", 1}, {"--seed 0", 0}, {"--seed 7", 7}}) {
        const Outcome o = run("--headless --frames 2 " + flag + " --report " + report);
        ASSERT_EQ(o.exitCode, 0) << o.output;
        std::ifstream in(report);
        EXPECT_EQ(nlohmann::json::parse(in)["seed"], seed) << flag;
    }
    std::filesystem::remove(report);
}

// flags is what makes the run fail, inMessage the part of the output that must name the cause and,
// for a file that cannot be opened, its full path.
struct OutputFailure {
    const char* label;
    std::string flags;
    std::string inMessage;
};

// A run whose outputs cannot be written has failed, and says so on standard error.
TEST(KeyrushExecutable, OutputsThatCannotBeWrittenFailTheRun) {
    // The test needs this folder to be absent on the machine it runs on.
    const std::string nowhere = "/nonexistent-keyrush-folder";
    // In the first three cases the path is at fault. In the last the path can be written but frame
    // 9 never comes, because each run lasts three frames; the screenshot case asks for frame 2,
    // which does come.
    const OutputFailure cases[] = {
        {"report", "--report " + nowhere + "/r.json", "cannot write the report to " + nowhere + "/r.json"},
        {"audio", "--audio-out " + nowhere + "/a.wav", "--audio-out: cannot write " + nowhere + "/a.wav"},
        {"screenshot", "--screenshot 2:" + nowhere + "/s.png",
         "cannot write the screenshot of frame 2 to " + nowhere + "/s.png"},
        {"late screenshot", "--screenshot 9:" + temp("late.png"), "no screenshot of frame 9"},
    };
    for (const auto& c : cases) {
        const Outcome o = run("--headless --frames 3 " + c.flags);
        EXPECT_EQ(o.exitCode, 1) << c.label << "\n" << o.output;
        EXPECT_NE(o.output.find(c.inMessage), std::string::npos) << c.label << "\n" << o.output;
    }
}

TEST(KeyrushExecutable, MissingConfigurationSaysItCannotBeRead) {
    // The library is linked in, so the configuration is the only one of the two that is absent and
    // the error cannot be put down to the library.
    const auto install = program_run::scratch("kr-exe", "no-config");
    std::filesystem::create_directories(install / "assets");
    std::filesystem::create_symlink(std::filesystem::path(KEYRUSH_SOURCE_DIR) / "assets" / "library",
                                    install / "assets" / "library");
    const Outcome o = run("--headless --frames 3 --data-dir " + (install / "data").string() +
                          " --install-dir " + install.string());
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.output.find("cannot read " + (install / "assets" / "config.json").string()),
              std::string::npos)
        << o.output;
    // An absent file must not be read as empty text and then reported as bad JSON, which would
    // send the reader looking for a syntax error.
    EXPECT_EQ(o.output.find("invalid JSON"), std::string::npos) << o.output;
    std::filesystem::remove_all(install);
}

// Every missing sample is named once, however often it is asked for; a data folder that cannot be
// written is named with the reason.
TEST(KeyrushExecutable, LogNamesEachMissingSampleOnceAndTheUnwritableDataFolder) {
    const auto install = program_run::scratch("kr-exe", "no-samples");
    const std::filesystem::path source = KEYRUSH_SOURCE_DIR;
    std::filesystem::create_directories(install / "assets");
    // Only these two are linked, so the samples are not found under this install folder while the
    // game can still start.
    for (const char* part : {"library", "config.json"}) {
        std::filesystem::create_symlink(source / "assets" / part, install / "assets" / part);
    }
    // A folder below a regular file cannot be created by any user. Taking away write permission
    // instead would not stop a test run as root.
    const auto blocker = install / "a-file";
    std::ofstream(blocker) << "not a folder";
    // The game plays itself for 240 frames, so it asks for samples again and again, which gives
    // repeated messages their chance to appear.
    const Outcome o = run("--headless --frames 240 --switch SHOULD_START_IN_GAME=true "
                          "--switch SHOULD_AUTO_PLAY_GAME=true --data-dir " +
                          (blocker / "data").string() + " --install-dir " + install.string());
    EXPECT_NE(o.output.find("The data folder " + (blocker / "data").string() +
                            " cannot be written: Not a directory"),
              std::string::npos)
        << o.output;
    const std::string tag = "Missing sample file: ";
    std::set<std::string> named;
    int lines = 0;
    for (auto at = o.output.find(tag); at != std::string::npos; at = o.output.find(tag, at + 1)) {
        ++lines;
        // The name runs from the end of the tag to the end of the line. The tag has 21 characters,
        // so with the tag at 100 and the line end at 140, 19 characters are taken from 121. On a
        // last line without a line end, substr stops at the end of the output.
        named.insert(o.output.substr(at + tag.size(), o.output.find('\n', at) - at - tag.size()));
    }
    // Needed for the next check to mean something: with no lines at all, 0 names would equal 0
    // lines. When the counts match, no name came twice.
    EXPECT_GT(lines, 3) << o.output;
    EXPECT_EQ(named.size(), static_cast<std::size_t>(lines)) << o.output;
    std::filesystem::remove_all(install);
}

TEST(KeyrushExecutable, LogNamesTheDamagedFileMovedAside) {
    const auto data = program_run::scratch("kr-exe", "damaged");
    std::filesystem::create_directories(data);
    // Plain text under the database's name, so opening it must fail. The test then looks for the
    // new name up to "damaged-" only, leaving the ending open.
    std::ofstream(data / "AppData.db") << "this is not a database, not at all, not even close";
    // The preload shortcut opens the saved progress on the first frame (the intro comes first otherwise).
    const Outcome o =
        run("--headless --frames 3 --switch SHOULD_SKIP_PRELOAD=true --data-dir " + data.string());
    EXPECT_NE(o.output.find("it was kept as " + (data / "AppData.db.damaged-").string()), std::string::npos)
        << o.output;
    std::filesystem::remove_all(data);
}

// Development switches that act at start-up: the grants are saved, the tile sequence is printed.
TEST(KeyrushExecutable, StartUpSwitchesGrantAndDump) {
    // The folder is kept for both runs below, because the second has to find what the first one
    // saved.
    const auto data = program_run::scratch("kr-exe", "switches");
    const Outcome o = run("--headless --frames 3 --data-dir " + data.string() +
                          " --switch AMOUNT_OF_COINS=500 --switch AMOUNT_OF_NOTES=70"
                          " --switch SHOULD_DUMP_TILE_SEQUENCE_INFO=true --switch SHOULD_START_IN_GAME=true");
    if (o.output.find("debug switches are fixed") != std::string::npos) {
        GTEST_SKIP() << "a release build without development switches";
    }
    ASSERT_EQ(o.exitCode, 0) << o.output;
    EXPECT_NE(o.output.find("[WARNING] Initializing with debug coins."), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("[TileSequence] Dump info: \n- Tile [0]: \n-- Starts At: 0\n-- Tick 0 / "),
              std::string::npos)
        << o.output;
    // Opens the file afresh on each call, so it shows what is on disk and not a copy read earlier.
    // The store closes again when the lambda returns, before the next run of the program uses the
    // same file; the record is returned by value and outlives it.
    auto record = [&data] {
        auto opened = platform::LocalStore::open(data / "AppData.db");
        return opened.store->record();
    };
    EXPECT_EQ(record()["playerCoins"], 500);
    EXPECT_EQ(record()["playerNotes"], 70);
    // At every start.
    ASSERT_EQ(run("--headless --frames 3 --data-dir " + data.string() +
                  " --switch AMOUNT_OF_COINS=500 --switch SHOULD_SKIP_PRELOAD=true")
                  .exitCode,
              0);
    EXPECT_EQ(record()["playerCoins"], 1000);
    EXPECT_EQ(record()["playerNotes"], 70);
    std::filesystem::remove_all(data);
}

// options holds both the switches and the frame count that bring the run to a screen; lastScreen
// is the name the report must give last, which proves the run really ended there.
struct ExitFrom {
    const char* label;
    std::string options;
    const char* lastScreen;
};

// The program ends cleanly wherever the player leaves it, with what each screen holds still
// alive at the end (the title's piano, the home's rows, a game's sounding notes, the results'
// count-up): no crash and, in a sanitizer build, no fault in the teardown and nothing leaked.
TEST(KeyrushExecutable, ExitsCleanlyFromTheTitleHomeAGameAndTheResults) {
    // The title's play button, for the run that goes home.
    const auto tapPlay = program_run::scratch("kr-exe", "exit-home.script");
    // Press and release come on neighbouring frames, well within the 200 of the home run. The x of
    // 384 is the middle of the 768-unit design width, although the window of these runs is only
    // 192 pixels wide.
    program_run::writeScript(tapPlay, "85 press 384 600\n86 release 384 600\n");
    // The title run is the only one without a switch, so it still counts in a build whose switches
    // are fixed. The results run plays only a short stretch of the song, with enough frames to get
    // past its end.
    const ExitFrom cases[] = {
        {"title", "--frames 90", "PreloadScreen"},
        {"home", "--switch SHOULD_SKIP_PRELOAD=true --frames 200 --script " + tapPlay.string(), "HomeScreen"},
        {"game", "--switch SHOULD_START_IN_GAME=true --switch SHOULD_AUTO_PLAY_GAME=true --frames 240",
         "PlayablePianoScreen"},
        {"results",
         "--switch SHOULD_START_IN_GAME=true --switch SHOULD_AUTO_PLAY_GAME=true "
         "--switch AUTO_PLAY_TILES_BEFORE_END=8 --frames 500",
         "GameOverScreen"},
    };
    // Points the service at this machine on a port meant to have no listener, so the runs need no
    // network and do not depend on a server's answers.
    const std::string offline =
        " --service-base-url http://127.0.0.1:" + std::to_string(loopback::closedPort());
    for (const ExitFrom& c : cases) {
        SCOPED_TRACE(c.label);
        const auto data = program_run::scratch("kr-exe", std::string("exit-") + c.label);
        const auto report = program_run::scratch("kr-exe", std::string("exit-") + c.label + ".json");
        // Unlike the other tests, this one asks for leak checking in the child, as the teardown is
        // what it is about. The small window keeps the long runs cheap.
        const Outcome o =
            program_run::runKeyrush("--headless --size 192x256 --data-dir " + data.string() + offline +
                                        " --report " + report.string() + " " + c.options,
                                    "", program_run::ChildLeaks::Checked);
        if (program_run::switchesAreFixed(o)) {
            continue; // a build without development switches reaches only the title
        }
        EXPECT_EQ(o.exitCode, 0) << o.output;
        // Looks at the output as well as the exit code, because the undefined behaviour sanitizer
        // by default prints its "runtime error:" line and lets the program go on to exit with 0.
        for (const char* fault : {"AddressSanitizer", "runtime error:", "LeakSanitizer"}) {
            EXPECT_EQ(o.output.find(fault), std::string::npos) << o.output;
        }
        const auto doc = program_run::readJson(report);
        ASSERT_TRUE(doc.is_object() && doc.contains("screens")) << o.output;
        // Without this a run that never left an earlier screen would pass, having tested the wrong
        // teardown.
        EXPECT_EQ(doc["screens"].back(), c.lastScreen) << doc["screens"];
    }
}

} // namespace
