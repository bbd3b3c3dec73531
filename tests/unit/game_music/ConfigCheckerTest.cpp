/*
 * Pins what ConfigChecker reports by comparing its problems, as text and in order, with expected
 * lists, so a change of wording, position or order fails a test. Notation tests hand a bare track
 * to checkTrackText. Document tests parse small.json, change a few fields and call checkDocument,
 * while raw text goes through checkText, which also has to survive JSON that does not parse. Two
 * tests set the checker beside the game's own code, Track for shifted octaves and AppData for
 * nesting depth, because both sides have to judge the same input alike.
 */
#include "game/appdata/ConfigChecker.hpp"

#include "game/appdata/AppData.hpp"
#include "game/music/Song.hpp"
#include "game/music/Track.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace keyrush {
namespace {

// The path is relative to KEYRUSH_SOURCE_DIR, so the working directory of the test run does not
// matter. A file that does not open gives an empty string, and the failure shows in the caller's
// parse.
std::string readText(const std::string& path) {
    std::ifstream file(std::string(KEYRUSH_SOURCE_DIR) + "/" + path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Puts the position in front when there is one, as in "4 character '|' is outside the notation",
// and otherwise gives the message alone. Song and key are left out here; tests that need them use
// toString() instead.
std::vector<std::string> lines(const std::vector<ConfigProblem>& problems) {
    std::vector<std::string> result;
    for (const ConfigProblem& problem : problems) {
        result.push_back(problem.position ? std::to_string(*problem.position) + " " + problem.message
                                          : problem.message);
    }
    return result;
}

struct TrackCase {
    const char* text;
    std::vector<std::string> problems;
};

TEST(ConfigCheckerTest, FindsNotationFaultsWithTheirPosition) {
    // Positions are zero-based offsets into the text: in "l8 c|d" the bar is at 4. A bad length is
    // reported at its command and again at the note that uses it, as "l3 c" shows with 0 and 3. In
    // "c d" the second note joins the first one's entry although its letter differs, while "c-"
    // and "e+" stay two entries. An "o" without a number counts as octave 0.
    const TrackCase cases[] = {
        {"l8 c d e f g a b r", {}},
        {"o5 l4. c+ d- e8. r16 > c < < c", {}},
        {"l8 c|d", {"4 character '|' is outside the notation"}},
        {"l8 C", {"3 character 'C' is outside the notation"}},
        {"l8\tc", {"2 byte 0x09 is outside the notation"}},
        {"c d",
         {"0 note \"c\" has no length (no length command before it) (and 1 more like it, up to position 2)"}},
        {"l4 c..", {"3 note \"c..\" has the length \"4..\", which is not a note length"}},
        {"l3 c",
         {"0 length \"3\" is not a note length",
          "3 note \"c\" has the length \"3\", which is not a note length"}},
        {"l4 c- e+",
         {"3 note \"c-\" has the pitch \"c-\", which has no key",
          "6 note \"e+\" has the pitch \"e+\", which has no key"}},
        {"8 l4 c", {"0 \"8\" before the first command is ignored"}},
        {"l4 o c", {"5 note \"c\" in octave 0 is outside the sample range"}},
        {"l4 o10 c", {"7 note \"c\" in octave 10 is outside the sample range"}},
        {"l4 o9 c", {}},
        {"l4 o4+ c", {"5 \"+\" after the octave is ignored"}},
        {"l4 >2 c", {"4 \"2\" after '>' is ignored"}},
        {"l4 b- r", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lines(ConfigChecker::checkTrackText(c.text)), c.problems) << "text \"" << c.text << "\"";
    }
}

TEST(ConfigCheckerTest, OctaveShiftCountsForTheSampleRange) {
    EXPECT_TRUE(ConfigChecker::checkTrackText("l4 o1 c", 0).empty());
    // The message names the octave after the shift, 1 - 1 = 0, not the 1 written in the text.
    EXPECT_EQ(lines(ConfigChecker::checkTrackText("l4 o1 c", -1)),
              std::vector<std::string>{"6 note \"c\" in octave 0 is outside the sample range"});
}

struct ShiftCase {
    const char* label;
    long long octaveShift;
    bool outsideTheSamples;
};

// The checker reads a song's shift as the game does and judges the octave the game plays:
// the octave it names is the octave of the game's note, and an impossible one is a problem.
TEST(ConfigCheckerTest, TheCheckerAndTheGameAgreeOnEveryShiftedOctave) {
    // The track names no octave, so each shift starts from octave 4: -4 lands on 0, just below the
    // range, and 5 lands on 9, its highest octave. The two shifts of a billion still fit an int,
    // which Song is given.
    const ShiftCase cases[] = {
        {"no shift", 0, false},
        {"down to octave 0", -4, true},
        {"up to octave 9", 5, false},
        {"a thousand up", 1000, true},
        {"a billion up", 1000000000, true},
        {"a billion down", -1000000000, true},
    };
    auto document = ConfigChecker::Json::parse(readText("tests/unit/game_music/fixtures/small.json"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        document["songs"]["carry"]["octaveShift"] = c.octaveShift;
        document["songs"]["carry"]["mainTrack"] = "l4 c";
        // Only the main track stays, so no octave problem of another track can join the single
        // expected message.
        document["songs"]["carry"].erase("secondaryTrack");
        document["songs"]["carry"].erase("otherTracks");
        document["songs"]["carry"].erase("backVocalTracks");
        document["songs"]["carry"].erase("supportMainTracks");
        const Song song("Carry", "", 2, "carry", 120, 1.0, 8, static_cast<int>(c.octaveShift), 1);
        Track track(song, Track::TYPE_MAIN);
        track.initWithRawString("l4 c");
        // Stops the test here if parsing gave no note, since notes[0] is read below.
        ASSERT_EQ(track.notes.size(), 1U);
        std::vector<std::string> octaveProblems;
        for (const ConfigProblem& problem : ConfigChecker::checkDocument(document)) {
            if (problem.message.find("octave") != std::string::npos) {
                octaveProblems.push_back(problem.toString());
            }
        }
        if (!c.outsideTheSamples) {
            // The streamed front() is evaluated only when the expectation fails, that is when the
            // list has an element.
            EXPECT_TRUE(octaveProblems.empty()) << octaveProblems.front();
            continue;
        }
        // The octave comes from the game's parsed note, not from a literal, so the test fails if
        // checker and game ever compute a shift differently. Position 3 is the "c" of "l4 c".
        const std::string expected =
            "song \"Carry\": songs.carry.mainTrack at position 3: note \"c\" in octave " +
            std::to_string(track.notes[0].octave) + " is outside the sample range";
        EXPECT_EQ(octaveProblems, std::vector<std::string>{expected});
    }
}

struct HugeTrackCase {
    const char* label;
    std::string text;
    std::vector<std::string> problems; // as lines() gives them
};

// A megabyte of faults is a few lines: a run of one fault once, with its range, and no more
// than twenty entries a track, the rest counted.
TEST(ConfigCheckerTest, AHugeTrackIsReportedInRunsAndCapped) {
    // Octaves 10 and 0 take turns, so neighbouring faults differ and never merge into a run. The
    // 50000 rounds give 100000 separate problems; with 20 listed, 99980 are left for the closing
    // count.
    std::string alternating = "l8";
    for (int i = 0; i < 50000; ++i) {
        alternating += " o10 c o0 c";
    }
    const HugeTrackCase cases[] = {
        {"a million notes without a length",
         std::string(1000000, 'c'),
         {"0 note \"c\" has no length (no length command before it) (and 999999 more like it, up to position "
          "999999)"}},
        {"a million stray characters",
         "l8 " + std::string(1000000, '|') + " c",
         {"3 character '|' is outside the notation (and 999999 more like it, up to position 1000002)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(lines(ConfigChecker::checkTrackText(c.text)), c.problems);
    }
    const auto capped = ConfigChecker::checkTrackText(alternating);
    // Twenty problems and the closing count make 21 entries. The check is fatal because capped[20]
    // is read below.
    ASSERT_EQ(capped.size(), 21U);
    EXPECT_EQ(lines({capped[0]})[0], "7 note \"c\" in octave 10 is outside the sample range");
    EXPECT_EQ(lines({capped[1]})[0], "12 note \"c\" in octave 0 is outside the sample range");
    EXPECT_EQ(capped[20].message, "99980 more problems in this track are not listed");
    EXPECT_FALSE(capped[20].position);
}

TEST(ConfigCheckerTest, TheSmallFixtureIsClean) {
    EXPECT_EQ(lines(ConfigChecker::checkText(readText("tests/unit/game_music/fixtures/small.json"))),
              std::vector<std::string>{});
}

TEST(ConfigCheckerTest, ListsEveryProblemOfTheBadFixture) {
    const auto problems = ConfigChecker::checkText(readText("tests/unit/game_music/fixtures/bad.json"));
    std::vector<std::string> found;
    for (const ConfigProblem& problem : problems) {
        found.push_back(problem.toString());
    }
    // The order is part of the expectation: the settings problems come first, then those of the
    // song, its track last. Only the track problem has a position, because the others concern a
    // whole value.
    const std::vector<std::string> expected{
        "settings.instruments[1].level: Invalid level: expert",
        "settings.gameName: missing required key",
        "settings.coinsPerVideo: expected an integer, found string",
        "song \"Carry\": songs.carry.price: has 1 prices for 2 instruments",
        "song \"Carry\": songs.carry.baseLength: base length 12 is not a multiple of 8",
        "song \"Carry\": songs.carry.albumId: album 5 does not exist (there are 2 albums)",
        "song \"Carry\": songs.carry.mainTrack at position 4: character '|' is outside the notation",
    };
    EXPECT_EQ(found, expected);
}

TEST(ConfigCheckerTest, ReportsInvalidJsonWithItsPosition) {
    // The newline counts as one character: the brace is 0, the newline 1, the key with its quotes
    // 4 to 13, the colon 14, the space 15 and the comma 16.
    const auto problems = ConfigChecker::checkText("{\n  \"settings\": ,\n}");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].position, 16u) << "the comma";
    EXPECT_NE(problems[0].message.find("invalid JSON"), std::string::npos);
}

// A document nested far too deep is one problem, not a crash while it is read or copied.
TEST(ConfigCheckerTest, RefusesADocumentNestedTooDeep) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string text = "{\"settings\": {}, \"songs\": {\"s\": {\"name\": " + deep + "}}}";
    const auto problems = ConfigChecker::checkText(text);
    ASSERT_EQ(problems.size(), 1u);
    // The braces of "settings" close before the first bracket, so three levels are open there: the
    // document, "songs" and "s". The 126th bracket opens level 129, the first one over the limit,
    // and it lies 125 characters after the first.
    EXPECT_EQ(problems[0].position, text.find('[') + 125) << "the 129th bracket, three of them braces";
    EXPECT_NE(problems[0].message.find("deeper than 128 levels"), std::string::npos) << problems[0].message;
    // The game's loader has to refuse the same text, so a document cannot pass one side and be
    // rejected by the other.
    EXPECT_FALSE(AppData::getInstance().loadDocumentText(text).ok());
}

TEST(ConfigCheckerTest, FlagsAnEmptyMainTrackAndDuplicateSongIds) {
    auto document = ConfigChecker::Json::parse(readText("tests/unit/game_music/fixtures/small.json"));
    // Two rests are valid notation, so the one complaint left about this track is that it has no
    // notes.
    document["songs"]["carry"]["mainTrack"] = "l4 r r";
    // Id 1 belongs to Scale. The clash is reported once, on Carry, and names the other song.
    document["songs"]["carry"]["id"] = 1;
    std::vector<std::string> found;
    for (const ConfigProblem& problem : ConfigChecker::checkDocument(document)) {
        found.push_back(problem.toString());
    }
    const std::vector<std::string> expected{
        "song \"Carry\": songs.carry.id: song id 1 is also used by \"Scale\"",
        "song \"Carry\": songs.carry.mainTrack: the main track has no notes",
    };
    EXPECT_EQ(found, expected);
}

} // namespace
} // namespace keyrush
