/*
 * Tests the built command-line tool from outside: each test starts it as a child process and
 * judges its exit code, standard output and standard error. runTool does the process work, and
 * parsed adds the demand for exit code 0 and turns the output into JSON. Commands that are
 * expected to fail use the ToolRun directly, since check-config exits with 1 and still prints
 * JSON. Inputs are the fixtures, the shipped assets/config.json, or documents generated into the
 * temp directory under names that hold the process id, so that parallel runs do not collide.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

// POSIX leaves the declaration of environ to the program. It is handed to posix_spawn so that the
// tool inherits the environment of the test.
extern char** environ;

namespace {

using Json = nlohmann::ordered_json;

struct ToolRun {
    // Stays -1 when the tool did not start or was ended by a signal, so a crash cannot pass for
    // exit code 0 or 1.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Reads until end of file or a real error, retrying a read that a signal interrupted, and then
// closes fd, so the caller must not use it again. End of file comes only once every write end of
// the pipe is closed.
std::string readAll(int fd) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(fd);
    return text;
}

// Runs the built tool with an argument vector (no shell) and collects both streams.
ToolRun runTool(const std::vector<std::string>& args) {
    int outPipe[2];
    int errPipe[2];
    EXPECT_EQ(pipe(outPipe), 0);
    EXPECT_EQ(pipe(errPipe), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child, in the order they were added: first its two streams are
    // pointed at the pipes, then the read ends, which only the parent uses, are closed.
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    std::vector<std::string> argv{KEYRUSH_TOOL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    // The pointers are taken only after the last insertion into argv, because a reallocation would
    // move the strings and leave them dangling. argv has to outlive the spawn call for the same
    // reason.
    for (auto& arg : argv) {
        pointers.push_back(arg.data());
    }
    // The argument vector has to end with a null pointer, which is how the child finds its end.
    pointers.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number itself instead of setting errno, so the result is kept
    // and checked after the pipes have been dealt with.
    const int spawned = posix_spawn(&pid, KEYRUSH_TOOL_PATH, &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its own copies of the write ends before reading. While it held them,
    // readAll would never see end of file, not even after the child exits or when the spawn
    // failed.
    close(outPipe[1]);
    close(errPipe[1]);
    ToolRun run;
    // Both pipes are drained at the same time. Reading one after the other could hang: a tool that
    // fills the error pipe would block while the parent still waits for the end of its output. The
    // thread writes only run.err and is joined before run is used further.
    std::thread errReader([&] { run.err = readAll(errPipe[0]); });
    run.out = readAll(outPipe[0]);
    errReader.join();
    EXPECT_EQ(spawned, 0) << "cannot start " << KEYRUSH_TOOL_PATH;
    int status = 0;
    // The wait comes after both streams have ended, so the child cannot be stuck on a full pipe.
    // The spawned check comes first because pid holds no child when the start failed.
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    }
    return run;
}

std::string fixture(const std::string& name) {
    return std::string(KEYRUSH_SOURCE_DIR) + "/tests/unit/game_music/fixtures/" + name;
}

// For commands that must succeed. A wrong exit code is recorded together with the tool's error
// text and the test goes on; output that is not JSON then throws, which GoogleTest reports as a
// failure.
Json parsed(const ToolRun& run) {
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return Json::parse(run.out);
}

TEST(KeyrushToolTest, NotesPrintsEveryNote) {
    const Json notes = parsed(runTool({"notes", "l8 c d e"}));
    ASSERT_EQ(notes.size(), 3u);
    // Objects of ordered_json compare as sequences, so the order of the keys is checked as well as
    // their values. The text names no octave and the note comes out in octave 4.
    const Json first = Json::parse(R"({"length": "8", "ticks": 2, "octave": 4, "type": "c", "rest": false,
        "value": 0, "serial": "l8o4c", "sound": {"2": "l8-36", "4": "l8-36", "8": "l8-36", "16": "l8-36"},
        "soundWithoutLength": "l8-36"})");
    EXPECT_EQ(notes[0], first);
    EXPECT_EQ(notes[2]["serial"], "l8o4e");
    const Json shifted = parsed(runTool({"notes", "--octave-shift", "-1", "l4 c r"}));
    EXPECT_EQ(shifted[0]["serial"], "l4o3c");
    // One octave down takes the sample number from 36 to 24. For this l4 note the entries 8 and 16
    // name samples of their own length, while the l8 note above gives l8 in all four entries.
    EXPECT_EQ(shifted[0]["sound"],
              Json::parse(R"({"2": "l4-24", "4": "l4-24", "8": "l8-24", "16": "l16-24"})"));
    EXPECT_EQ(shifted[1]["rest"], true);
    // A rest has value -1, because 0 already stands for the note c.
    EXPECT_EQ(shifted[1]["value"], -1);
}

struct FailureCase {
    std::vector<std::string> args;
    const char* inMessage;
};

TEST(KeyrushToolTest, FailsWithAMessageAndExitOne) {
    // The render cases write to /dev/null, so a render that wrongly went through would leave no
    // file. The clock case on bad.json asks for Scale although the faults lie in the settings and
    // in Carry: one problem anywhere blocks the whole document.
    const FailureCase cases[] = {
        {{}, "no command"},
        {{"dance"}, "unknown command"},
        {{"notes"}, "one track text"},
        {{"notes", "--octave-shift", "x", "c"}, "integer"},
        {{"clock", "--config", fixture("small.json")}, "missing --song"},
        {{"clock", "--config", fixture("small.json"), "--song", "Nothing"}, "no song is named"},
        {{"clock", "--config", fixture("missing.json"), "--song", "Scale"}, "cannot read"},
        {{"clock", "--config", fixture("bad.json"), "--song", "Scale"}, "Invalid level: expert"},
        {{"tiles", "--config", fixture("small.json"), "--song", "Scale", "--instrument", "tuba"},
         "no instrument"},
        {{"check-config", fixture("missing.json")}, "cannot read"},
        {{"sample-names", "--config", fixture("bad.json")}, "does not load"},
        // A document that loads but that check-config rejects is refused by every command.
        {{"clock", "--config", fixture("unchecked.json"), "--song", "Scale"}, "outside the notation"},
        {{"tiles", "--config", fixture("unchecked.json"), "--song", "Scale", "--instrument", "piano"},
         "outside the notation"},
        {{"sample-names", "--config", fixture("unchecked.json")}, "outside the notation"},
        {{"render", "--config", fixture("unchecked.json"), "--song", "Scale", "--instrument", "piano",
          "--out", "/dev/null"},
         "outside the notation"},
        {{"render", "--config", fixture("small.json"), "--song", "Scale", "--instrument", "piano", "--out",
          "/dev/null", "--voices", "bass"},
         "--voices is all, melody or accompaniment"},
        // No song of that name or key: the songs are listed.
        {{"tiles", "--config", fixture("small.json"), "--song", "Nothing", "--instrument", "piano"},
         "  Carry (carry)\n"},
        {{"render", "--config", fixture("small.json"), "--song", "Nothing", "--instrument", "piano", "--out",
          "/dev/null"},
         "  Scale (scale)\n"},
    };
    for (const auto& c : cases) {
        const ToolRun run = runTool(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.inMessage;
        EXPECT_NE(run.err.find(c.inMessage), std::string::npos) << run.err;
        // These failures must leave standard output empty, so that a script reading it never takes
        // an error for a result.
        EXPECT_EQ(run.out, "") << c.inMessage;
    }
}

TEST(KeyrushToolTest, HelpGoesToTheOutputWithExitZero) {
    for (const char* flag : {"--help", "-h"}) {
        const ToolRun run = runTool({flag});
        EXPECT_EQ(run.exitCode, 0) << flag;
        EXPECT_NE(run.out.find("keyrush-tool render --config FILE"), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

TEST(KeyrushToolTest, SongIsFoundByItsKeyAsByItsName) {
    const std::string config = std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json";
    const Json byName = parsed(runTool(
        {"tiles", "--config", config, "--song", "Twinkle Twinkle Little Star", "--instrument", "piano"}));
    const Json byKey =
        parsed(runTool({"tiles", "--config", config, "--song", "twinkle", "--instrument", "piano"}));
    // Without this check, two empty tile lists would also compare equal below.
    EXPECT_FALSE(byName["tiles"].empty());
    EXPECT_EQ(byName, byKey);
}

// Rendering without every sample would write a song with silent holes: it fails instead, naming each
// sample once, whether missing or not decodable, and leaves no file behind.
TEST(KeyrushToolTest, RenderWithoutItsSamplesFailsNamingEachOnce) {
    namespace fs = std::filesystem;
    const fs::path install = fs::temp_directory_path() / ("kr-tool-install-" + std::to_string(::getpid()));
    // Clears what an aborted run with the same process id may have left, since an old out.wav
    // would break the last check.
    fs::remove_all(install);
    fs::create_directories(install / "instruments" / "piano");
    // The temporary stream closes at the end of the statement, so the content is written before
    // the tool starts. This one sample exists but cannot be decoded; the other three are missing,
    // which covers both kinds of failure in one run.
    std::ofstream(install / "instruments" / "piano" / "l8-36.mp3") << "not an mp3 at all";
    const fs::path wav = install / "out.wav";
    const ToolRun run =
        runTool({"render", "--config", fixture("small.json"), "--song", "scale", "--instrument", "piano",
                 "--out", wav.string(), "--install-dir", install.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    // Scale plays c, d, e and g, whose samples are 36, 38, 40 and 43. The g sounds twice in the
    // song, so naming it once shows that repeats are dropped.
    EXPECT_NE(run.err.find("4 samples of piano"), std::string::npos) << run.err;
    for (const char* name : {"l8-36", "l8-38", "l8-40", "l8-43"}) {
        const std::string line = "  " + (install / "instruments" / "piano" / name).string() + ".mp3\n";
        const auto first = run.err.find(line);
        EXPECT_NE(first, std::string::npos) << name << "\n" << run.err;
        // If the line was not found at all, first + 1 wraps round to 0 and this search finds
        // nothing either, so only the expectation above fails.
        EXPECT_EQ(run.err.find(line, first + 1), std::string::npos) << name << " named twice";
    }
    EXPECT_FALSE(fs::exists(wav));
    fs::remove_all(install);
}

TEST(KeyrushToolTest, ClockPrintsEveryCallUntilTheEnd) {
    const Json calls = parsed(runTool({"clock", "--config", fixture("small.json"), "--song", "scale"}));
    // An l8 note lasts 2 ticks and an l4 note 4, and counting starts at 1. Track 0 therefore plays
    // at 1, 1 + 2 = 3 and 3 + 4 = 7, and track 1 at 1 and 5; both are over at 9, the call that
    // carries the end flag. Ticks without a note are still listed.
    const Json expected = Json::parse(R"([
        {"tick": 1, "notes": [{"track": 0, "serial": "l8o4c"}, {"track": 1, "serial": "l4o4g"}], "end": false},
        {"tick": 2, "notes": [], "end": false},
        {"tick": 3, "notes": [{"track": 0, "serial": "l4o4d"}], "end": false},
        {"tick": 4, "notes": [], "end": false},
        {"tick": 5, "notes": [{"track": 1, "serial": "l4o4g"}], "end": false},
        {"tick": 6, "notes": [], "end": false},
        {"tick": 7, "notes": [{"track": 0, "serial": "l8o4e"}], "end": false},
        {"tick": 8, "notes": [], "end": false},
        {"tick": 9, "notes": [], "end": true}])");
    EXPECT_EQ(calls, expected);
}

TEST(KeyrushToolTest, TilesOfTheWorkedExample) {
    const Json easy = parsed(
        runTool({"tiles", "--config", fixture("small.json"), "--song", "Scale", "--instrument", "musicbox"}));
    // Starts and lengths count eighths, and an eighth has 8 slots. The second g of track 1 sounds
    // 2 ticks after the d, which is one eighth, so it sits at slot 8 inside the two-eighth tile of
    // the d instead of getting its own tile.
    const Json expected = Json::parse(R"({"tiles": [
        {"startsAt": 0, "length": 1, "slots": [{"slot": 0, "notes": [{"track": 0, "serial": "l8o4c"}, {"track": 1, "serial": "l4o4g"}]}]},
        {"startsAt": 1, "length": 2, "slots": [{"slot": 0, "notes": [{"track": 0, "serial": "l4o4d"}]}, {"slot": 8, "notes": [{"track": 1, "serial": "l4o4g"}]}]},
        {"startsAt": 3, "length": 1, "slots": [{"slot": 0, "notes": [{"track": 0, "serial": "l8o4e"}]}]}]})");
    EXPECT_EQ(easy, expected);
    const Json medium = parsed(
        runTool({"tiles", "--config", fixture("small.json"), "--song", "Scale", "--instrument", "piano"}));
    // The same song gives four tiles on the piano where the musicbox gives three, so the
    // instrument named on the command line does change the result.
    EXPECT_EQ(medium["tiles"].size(), 4u);
    const Json carried = parsed(
        runTool({"tiles", "--config", fixture("small.json"), "--song", "Carry", "--instrument", "musicbox"}));
    // The second tile holds notes of tracks 1 and 3 only: a tile does not need a note of track 0
    // to exist.
    const Json expectedCarry = Json::parse(R"({"tiles": [
        {"startsAt": 0, "length": 2, "slots": [{"slot": 0, "notes": [{"track": 0, "serial": "l4o4c"}, {"track": 2, "serial": "l4o3c"}]}]},
        {"startsAt": 2, "length": 2, "slots": [{"slot": 0, "notes": [{"track": 1, "serial": "l4o4g"}, {"track": 3, "serial": "l4o4e"}]}]}]})");
    EXPECT_EQ(carried, expectedCarry);
}

TEST(KeyrushToolTest, CheckConfigListsEachProblemWithItsPosition) {
    const ToolRun good = runTool({"check-config", fixture("small.json")});
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_EQ(Json::parse(good.out), Json::parse(R"({"problems": []})"));

    // Problems mean exit code 1, yet the full list still goes to standard output as JSON, with the
    // count on standard error. That is why the output is parsed here without parsed().
    const ToolRun bad = runTool({"check-config", fixture("bad.json")});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("7 problems"), std::string::npos) << bad.err;
    const Json problems = Json::parse(bad.out)["problems"];
    ASSERT_EQ(problems.size(), 7u);
    // Song and position are null, not absent, when a problem belongs to the settings or to a whole
    // value; the last problem below has both filled in.
    EXPECT_EQ(problems[0],
              Json::parse(R"({"song": null, "key": "settings.instruments[1].level", "position": null,
        "message": "Invalid level: expert"})"));
    EXPECT_EQ(problems[6], Json::parse(R"({"song": "Carry", "key": "songs.carry.mainTrack", "position": 4,
        "message": "character '|' is outside the notation"})"));
    std::vector<std::string> keys;
    for (const Json& problem : problems) {
        keys.push_back(problem["key"]);
    }
    // The list is compared in order, so settings problems have to stay ahead of those of the song.
    EXPECT_EQ(keys, (std::vector<std::string>{"settings.instruments[1].level", "settings.gameName",
                                              "settings.coinsPerVideo", "songs.carry.price",
                                              "songs.carry.baseLength", "songs.carry.albumId",
                                              "songs.carry.mainTrack"}));
}

struct HostileDocument {
    const char* label;
    std::string text;
    const char* inMessage;
};

// Documents from outside that once crashed the checker or left it without output: each is
// one problem, printed as JSON.
TEST(KeyrushToolTest, CheckConfigAnswersHostileDocumentsWithJson) {
    const HostileDocument cases[] = {
        {"200000 levels deep", "{\"songs\": " + std::string(200000, '[') + std::string(200000, ']') + "}",
         "deeper than 128 levels"},
        {"bytes that are not UTF-8", "{\"settings\": {\"gameName\": \"caf\xe9\xff\"}}", "invalid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto path = std::filesystem::temp_directory_path() /
                          ("keyrush-hostile-" + std::to_string(getpid()) + ".json");
        std::ofstream(path, std::ios::binary) << c.text;
        const ToolRun run = runTool({"check-config", path.string()});
        std::filesystem::remove(path);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        // With exceptions turned off, output that is not JSON comes back as a discarded value. The
        // test can then fail with the first 300 characters of the output instead of an exception.
        const Json out = Json::parse(run.out, nullptr, false);
        ASSERT_FALSE(out.is_discarded()) << run.out.substr(0, 300);
        ASSERT_EQ(out["problems"].size(), 1u) << run.out.substr(0, 300);
        EXPECT_NE(out["problems"][0]["message"].get<std::string>().find(c.inMessage), std::string::npos);
    }
}

// A megabyte track of notes without a length once printed 170 MB (a problem per note); it is
// now one run with its range.
TEST(KeyrushToolTest, CheckConfigOfAHugeTrackPrintsARun) {
    Json document = Json::parse(std::ifstream(fixture("small.json")));
    // The text has no length command, so every one of the million notes has the same fault.
    document["songs"]["scale"]["mainTrack"] = std::string(1000000, 'c');
    const auto path = std::filesystem::temp_directory_path() /
                      (std::string("keyrush-huge-track-") + std::to_string(getpid()) + ".json");
    std::ofstream(path) << document.dump();
    const ToolRun run = runTool({"check-config", path.string()});
    std::filesystem::remove(path);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_LT(run.out.size(), 1000u);
    const Json problems = Json::parse(run.out)["problems"];
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0]["position"], 0);
    EXPECT_EQ(problems[0]["endPosition"], 999999);
    // The count includes the first note, and endPosition is the position of the last one: 0 to
    // 999999 makes 1000000. The text form of the same run says "999999 more".
    EXPECT_EQ(problems[0]["count"], 1000000);
}

TEST(KeyrushToolTest, SampleNamesPerInstrument) {
    const Json names = parsed(runTool({"sample-names", "--config", fixture("small.json")}));
    // The numbers 36, 38, 40 and 43 are c, d, e and g in octave 4. An octave 3 c would be 24,
    // which appears in no list although tiles shows an l4o3c for Carry. Names are in text order,
    // which puts l16 before l8.
    const Json expected = Json::parse(R"({
        "piano": ["l8-36", "l8-38", "l8-40", "l8-43"],
        "musicbox": ["l4-36", "l4-38", "l4-40", "l4-43", "l8-36", "l8-40"],
        "harp": ["l16-36", "l16-38", "l16-40", "l16-43", "l8-36", "l8-40"]})");
    EXPECT_EQ(names, expected) << "back vocals (o3 c) are never played, the menu melody adds c e g to piano";
}

// A generated song of ten minutes: the tiles must tile the whole song without gaps.
TEST(KeyrushToolTest, TilesOfATenMinuteSong) {
    Json document = Json::parse(std::ifstream(fixture("small.json")));
    std::string main = "o4 l8";
    std::string second = "o3 l4";
    std::string other = "o5 l16";
    // 120 beats a minute, quarter beats: 4800 sixteenths in ten minutes.
    for (int bar = 0; bar < 300; ++bar) {
        // Every bar fills eight eighths in all three tracks, so they stay in step: four eighths
        // and a half rest, or eight eighths, here; four quarters in the second track; a quarter
        // rest, four sixteenths and a half rest in the third. The closing "<" takes back the ">",
        // otherwise the octave would climb from bar to bar and leave the sample range.
        main += bar % 5 == 0 ? " c d e f r2" : " c d e f g a b > c <";
        second += " c g e r";
        other += " r4 c e g e r2";
    }
    document["songs"]["scale"]["mainTrack"] = main;
    document["songs"]["scale"]["secondaryTrack"] = second;
    document["songs"]["scale"]["otherTracks"] = Json::array({other});
    const auto path = std::filesystem::temp_directory_path() /
                      (std::string("keyrush-ten-minutes-") + std::to_string(getpid()) + ".json");
    std::ofstream(path) << document.dump();
    for (const char* instrument : {"musicbox", "piano", "harp"}) {
        const Json tiles = parsed(runTool(
            {"tiles", "--config", path.string(), "--song", "Scale", "--instrument", instrument}))["tiles"];
        ASSERT_GT(tiles.size(), 1000u) << instrument;
        // The end of the tile before. Each tile has to start exactly there, which rules out gaps
        // and overlaps alike.
        double next = 0;
        for (const Json& tile : tiles) {
            ASSERT_EQ(tile["startsAt"].get<double>(), next) << instrument;
            const double length = tile["length"].get<double>();
            ASSERT_GE(length, 0.5) << instrument;
            // Lengths have to be multiples of half an eighth. Such values are exact in a double,
            // so the sums here can be compared with == without a tolerance.
            ASSERT_EQ(length * 2, static_cast<int>(length * 2)) << instrument;
            next += length;
        }
        // 300 bars of 8 eighths make 2400, so the tiles also have to cover the rests at the end of
        // the last bar.
        EXPECT_EQ(next, 2400.0) << instrument << ": ten minutes of eighths";
    }
    std::filesystem::remove(path);
}

} // namespace

namespace {

TEST(KeyrushToolTest, TheShippedCatalogueChecksClean) {
    const ToolRun run = runTool({"check-config", std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json"});
    // Both streams go into the failure text because the problems themselves are on standard
    // output, while standard error gives their count.
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const Json names = parsed(
        runTool({"sample-names", "--config", std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json"}));
    EXPECT_EQ(names.size(), 5u);
    EXPECT_FALSE(names.contains("vocals"));
}

// The songs a new player meets first play briskly on the start instrument: mostly single taps, holds
// where the music holds, well over two tiles a second. Every song keeps its name, id and key, on which
// saved statuses and leaderboards hang; new songs come after these.
TEST(KeyrushToolTest, FreeAndEarlySongsAreMostlyBriskSingleTaps) {
    const std::string config = std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json";
    std::ifstream in(config);
    const Json doc = Json::parse(in);
    // Key, name and id of each song, in the order the file must have them. The position in this
    // table is compared with the position in the document, so a new song may only be added behind
    // the tenth.
    const std::vector<std::tuple<std::string, std::string, int>> kept = {
        {"odeToJoy", "Ode to Joy", 1},        {"twinkle", "Twinkle Twinkle Little Star", 2},
        {"frereJacques", "Frere Jacques", 3}, {"jingleBells", "Jingle Bells", 4},
        {"minuetInG", "Minuet in G", 5},      {"brahmsLullaby", "Brahms' Lullaby", 6},
        {"canonInD", "Canon in D", 7},        {"greensleeves", "Greensleeves", 8},
        {"furElise", "Fur Elise", 9},         {"amazingGrace", "Amazing Grace", 10}};
    std::vector<std::string> slugs;
    // This relies on ordered_json walking the keys in file order; the plain json type would sort
    // them, and the position check below would mean nothing.
    for (const auto& [slug, song] : doc["songs"].items()) {
        slugs.push_back(slug);
    }
    // Fatal, because the loop below indexes slugs up to the size of kept.
    ASSERT_GE(slugs.size(), kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const auto& [slug, name, id] = kept[k];
        EXPECT_EQ(slugs[k], slug);
        EXPECT_EQ(doc["songs"][slug]["name"], name);
        EXPECT_EQ(doc["songs"][slug]["id"], id);
    }
    for (const char* slug : {"odeToJoy", "twinkle", "frereJacques", "jingleBells"}) {
        const Json tiles =
            parsed(runTool({"tiles", "--config", config, "--song", slug, "--instrument", "piano"}))["tiles"];
        ASSERT_FALSE(tiles.empty()) << slug;
        int singles = 0;
        int holds = 0;
        double rows = 0.0;
        const bool pairs = doc["songs"][slug].value("allowParallelTiles", false);
        for (const Json& tile : tiles) {
            // In a song that allows pairs, a one-row tile with a note half a row in shows as two tiles.
            const bool pair = pairs && std::any_of(tile["slots"].begin(), tile["slots"].end(),
                                                   [](const Json& slot) { return slot["slot"] == 4; });
            if (tile["length"].get<double>() == 1.0) {
                // A pair counts neither as a single tap nor as a hold, but it stays in
                // tiles.size() and so weighs against the share of singles demanded below. Slot 4
                // marks it because a row has 8 slots.
                singles += pair ? 0 : 1;
            } else {
                ++holds;
            }
            // Keeps the furthest end of any tile, which is the length of the song in rows.
            rows = std::max(rows, tile["startsAt"].get<double>() + tile["length"].get<double>());
        }
        // Speed grows in proportion to the tempo: 120 gives 4.6 rows a second and 60 gives 2.3. At
        // tempo 120, 100 tiles over 200 rows take about 43.5 seconds, or 2.3 tiles a second, just
        // above the limit of 2.2.
        const double rowsPerSecond = doc["songs"][slug]["tempo"].get<double>() * 4.6 / 120.0;
        const double tilesPerSecond = static_cast<double>(tiles.size()) / (rows / rowsPerSecond);
        // At least three fifths have to be single taps. The integer division rounds down: 52 tiles
        // need 156 / 5 = 31.
        EXPECT_GE(singles, 3 * static_cast<int>(tiles.size()) / 5)
            << slug << ": " << singles << " single taps";
        EXPECT_GT(holds, 0) << slug << " holds where the music holds";
        EXPECT_GT(tilesPerSecond, 2.2) << slug;
    }
}

} // namespace
