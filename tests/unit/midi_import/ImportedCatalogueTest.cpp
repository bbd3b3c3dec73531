// The shipped songs made from ABC sources: each entry is what abc2midi and the importer make
// of its source today, has its leaderboard, and plays as a mix of taps and holds on every
// instrument.
#include "game/appdata/AppData.hpp"
#include "game/music/TileSequence.hpp"
#include "platform/core/SingletonRegistry.hpp"

#include "tests/support/ProgramRun.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace keyrush {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

const fs::path SOURCE_DIR(KEYRUSH_SOURCE_DIR);

// A file that can't be opened reads as empty text: songs.txt then lists no songs and fails the
// count check in the first test, while an empty config.json makes Json::parse throw.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ListedSong {
    std::string key;
    std::vector<std::string> options;
};

std::vector<ListedSong> listedSongs() {
    std::vector<ListedSong> songs;
    std::istringstream lines(readText(SOURCE_DIR / "assets/songs/songs.txt"));
    for (std::string line; std::getline(lines, line);) {
        // Without a '#', find() gives npos and substr() keeps the whole line. A line that holds
        // just a comment leaves no fields and is skipped.
        std::istringstream words(line.substr(0, line.find('#')));
        std::vector<std::string> fields;
        for (std::string word; words >> word;) {
            fields.push_back(word);
        }
        if (!fields.empty()) {
            // The first word is the key, the next three are not used here, and the importer's
            // options start at the fifth. A line that isn't blank must therefore hold at least
            // four words.
            songs.push_back({fields[0], {fields.begin() + 4, fields.end()}});
        }
    }
    return songs;
}

Json catalogue() {
    return Json::parse(readText(SOURCE_DIR / "assets/config.json"));
}

class ImportedCatalogueTest : public ::testing::Test {
protected:
    // The process id keeps runs at the same time apart. remove_all() accepts a missing directory,
    // so the test that writes no scratch files can share this clean-up.
    void TearDown() override {
        fs::remove_all(fs::temp_directory_path() / ("keyrush-imported-" + std::to_string(::getpid())));
        platform::SingletonRegistry::instance().resetAll();
    }
};

TEST_F(ImportedCatalogueTest, EntriesAreWhatTheirSourcesImportTo) {
    const auto found = program_run::run("command -v abc2midi");
    ASSERT_EQ(found.exitCode, 0) << "abc2midi is missing: ./setup installs it (Debian package abcmidi)";
    const Json document = catalogue();
    const auto songs = listedSongs();
    // Without this floor an empty list would skip the loop and the test would pass without
    // comparing a song.
    ASSERT_GE(songs.size(), 20u);
    EXPECT_GE(document["songs"].size(), 30u);
    for (const ListedSong& song : songs) {
        SCOPED_TRACE(song.key);
        // The document is const, and operator[] on a const object needs the key to exist, so this
        // check has to stop the test first.
        ASSERT_TRUE(document["songs"].contains(song.key));
        const Json& entry = document["songs"][song.key];
        const fs::path midi = program_run::scratch("keyrush-imported", song.key + ".mid");
        const auto made =
            program_run::run("abc2midi " + (SOURCE_DIR / "assets/songs/abc" / (song.key + ".abc")).string() +
                             " -o " + midi.string());
        ASSERT_EQ(made.exitCode, 0) << made.output;
        std::string command = std::string(KEYRUSH_TOOL_PATH) + " import-midi " + midi.string();
        for (const std::string& option : song.options) {
            command += " " + option;
        }
        // The output is parsed as JSON below, so the tool's stderr is dropped before it can mix
        // with it.
        const auto imported = program_run::run("{ " + command + " 2>/dev/null; }");
        ASSERT_EQ(imported.exitCode, 0);
        // The tool prints an object whose first member is the song. Its key is ignored, as the
        // importer may choose another one than the catalogue's.
        const Json fresh = Json::parse(imported.output).begin().value();
        // Just the fields that come from the music are compared; the name and the ids in the
        // catalogue may differ from what the importer fills in.
        for (const char* key : {"tempo", "baseLength", "mainTrack", "secondaryTrack", "otherTracks"}) {
            EXPECT_EQ(entry[key], fresh[key]) << key << ": run assets/songs/import.py " << song.key;
        }
    }
}

TEST_F(ImportedCatalogueTest, EverySongHasItsLeaderboardAndMixesTapsAndHolds) {
    platform::SingletonRegistry::instance().resetAll();
    AppData& appData = AppData::getInstance();
    ASSERT_TRUE(appData.loadDocumentText(readText(SOURCE_DIR / "assets/config.json")).ok());
    const Json document = catalogue();
    for (const ListedSong& listed : listedSongs()) {
        SCOPED_TRACE(listed.key);
        const Json& entry = document["songs"][listed.key];
        // The lookup goes by the display name, while the leaderboard id below is formed from the
        // catalogue key.
        const auto song = appData.findSongByName(entry["name"].get<std::string>());
        ASSERT_TRUE(song);
        EXPECT_EQ(appData.getSongLeaderboardId(song->id), "ios.keyrush." + listed.key);
        EXPECT_LE(song->albumId, static_cast<int>(appData.albums.size()));
        appData.buildSongTracks(song);
        for (const Instrument& instrument : appData.instruments) {
            TileSequence sequence;
            sequence.initWithSong(*song, instrument);
            int taps = 0;
            int holds = 0;
            for (const TileData& tile : sequence.tiles) {
                (tile.lengthInTicks <= 1 ? taps : holds) += 1;
            }
            // At least one tile in eight of each kind.
            EXPECT_GE(taps * 8, taps + holds) << instrument.id;
            // Multiplying avoids a rounded division: of 40 tiles, 5 holds pass (5 * 8 = 40) and 4
            // fail (32).
            EXPECT_GE(holds * 8, taps + holds) << instrument.id;
        }
    }
}

} // namespace
} // namespace keyrush
