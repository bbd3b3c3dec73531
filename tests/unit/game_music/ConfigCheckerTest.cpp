#include "game/models/ConfigChecker.hpp"

#include "game/models/AppData.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace keyrush {
namespace {

std::string readText(const std::string& path) {
    std::ifstream file(std::string(KEYRUSH_SOURCE_DIR) + "/" + path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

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
    const TrackCase cases[] = {
        {"l8 c d e f g a b r", {}},
        {"o5 l4. c+ d- e8. r16 > c < < c", {}},
        {"l8 c|d", {"4 character '|' is outside the notation"}},
        {"l8 C", {"3 character 'C' is outside the notation"}},
        {"l8\tc", {"2 byte 0x09 is outside the notation"}},
        {"c d",
         {"0 note \"c\" has no length (no length command before it)",
          "2 note \"d\" has no length (no length command before it)"}},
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
    EXPECT_EQ(lines(ConfigChecker::checkTrackText("l4 o1 c", -1)),
              std::vector<std::string>{"6 note \"c\" in octave 0 is outside the sample range"});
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
    EXPECT_EQ(problems[0].position, text.find('[') + 125) << "the 129th bracket, three of them braces";
    EXPECT_NE(problems[0].message.find("deeper than 128 levels"), std::string::npos) << problems[0].message;
    EXPECT_FALSE(AppData::getInstance().loadDocumentText(text).ok());
}

TEST(ConfigCheckerTest, FlagsAnEmptyMainTrackAndDuplicateSongIds) {
    auto document = ConfigChecker::Json::parse(readText("tests/unit/game_music/fixtures/small.json"));
    document["songs"]["carry"]["mainTrack"] = "l4 r r";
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
