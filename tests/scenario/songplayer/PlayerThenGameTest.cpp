// The song player and the game share one note player: the samples loaded are those of the song
// cached last. On the real program, headless with its audio written (every piano sample a click,
// so each note's onset is exact): the song player opened from the home row, another song than the
// game's (one sharing few of its samples) chosen and played there, the dialog closed, then PLAY
// NOW; the game must sound every one of its own song's notes, and nothing else while it plays.
#include "game/appdata/AppData.hpp"
#include "game/music/Note.hpp"
#include "game/music/Song.hpp"
#include "game/music/Track.hpp"
#include "platform/display/ImageFile.hpp"
#include "tests/support/ClickSamples.hpp"
#include "tests/support/ProgramRun.hpp"
#include "tests/support/ScreenshotPixels.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace {

using program_run::readJson;
using program_run::run;

std::string tapAt(int frame, int x, int y) {
    const std::string at = " " + std::to_string(x) + " " + std::to_string(y) + "\n";
    return std::to_string(frame) + " press" + at + std::to_string(frame + 1) + " release" + at;
}

// A drag of the home page, 540 units over 8 frames.
std::string dragAt(int frame, int fromY, int toY) {
    std::string s = std::to_string(frame) + " press 60 " + std::to_string(fromY) + "\n";
    for (int i = 1; i <= 3; ++i) {
        s += std::to_string(frame + 2 * i) + " move 60 " + std::to_string(fromY + (toY - fromY) * i / 3) +
             "\n";
    }
    return s + std::to_string(frame + 8) + " release 60 " + std::to_string(toY) + "\n";
}

// Frames at 60 a second, 768x1024 design units. The title's play button opens home at 86; its
// page dragged to the bottom shows the song player row, whose price is two videos (a question,
// YES, the 6 s demo and its alert, twice); then the row opens the player.
constexpr int kRowX = 620;
constexpr int kRowY = 396;
constexpr int kOpen = 1347;
// The player's buttons (previous: from the start song round to the catalogue's last song; play),
// its OK; PLAY NOW once the page is back at its top.
constexpr int kPrevious = 1440;
constexpr int kPlay = 1520;
constexpr int kClose = 1700;
constexpr int kPlayNow = 1860;
constexpr int kEnd = 2440;

std::string script() {
    std::string s = tapAt(85, 384, 600) + dragAt(189, 740, 200);
    for (const int at : {267, 807}) {
        s += tapAt(at, kRowX, kRowY) + tapAt(at + 48, 529, 686) + tapAt(at + 498, 384, 686);
    }
    return s + tapAt(kOpen, kRowX, kRowY) + tapAt(kPrevious, 264, 768) + tapAt(kPlay, 384, 768) +
           tapAt(kClose, 384, 890) + dragAt(1780, 200, 740) + tapAt(kPlayNow, 384, 638);
}

// The serials of the notes a song's tracks write (back vocals never sound): the samples a note
// player loads for it.
std::set<std::string> serialsOf(const std::shared_ptr<keyrush::Song>& song) {
    std::set<std::string> serials;
    if (!song) {
        ADD_FAILURE() << "no such song";
        return serials;
    }
    keyrush::AppData::getInstance().buildSongTracks(song);
    for (const auto& track : song->tracks) {
        if (track->trackType == keyrush::Track::TYPE_BACK_VOCAL) {
            continue;
        }
        for (const auto& note : track->notes) {
            if (!note.isRest()) {
                serials.insert(note.getSerial());
            }
        }
    }
    return serials;
}

TEST(PlayerThenGame, AGameFromHomeAfterTheSongPlayerSoundsEveryNoteOfItsOwnSong) {
    const auto dir = program_run::scratch("kr-player-game", "run");
    std::filesystem::create_directories(dir);
    const auto install = dir / "install";
    const auto clickOnset = click_samples::makeClickInstall(install, KEYRUSH_SOURCE_DIR);
    ASSERT_TRUE(clickOnset) << "the click samples need lame";
    const auto scriptPath = dir / "run.script";
    std::ofstream(scriptPath) << script();
    const auto report = dir / "run.json";
    const auto wavPath = dir / "run.wav";
    const auto playing = dir / "playing.png";
    const auto o =
        run("LSAN_OPTIONS=detect_leaks=0 " + std::string(KEYRUSH_EXECUTABLE) +
            " --headless --size 768x1024 --seed 3 --frames " + std::to_string(kEnd) +
            " --service-base-url http://127.0.0.1:9 --install-dir " + install.string() + " --data-dir " +
            (dir / "data").string() +
            " --switch SHOULD_SKIP_PRELOAD=true --switch SHOULD_UNLOCK_ALL_SONGS=true"
            " --switch SHOULD_AUTO_PLAY_GAME=true --switch AUTO_PLAY_TILES_BEFORE_END=20 --script " +
            scriptPath.string() + " --report " + report.string() + " --audio-out " + wavPath.string() +
            " --screenshot " + std::to_string(kClose - 20) + ":" + playing.string());
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto doc = readJson(report);
    ASSERT_TRUE(doc.is_object()) << o.output;
    EXPECT_TRUE(doc["errors"].empty()) << doc["errors"].dump();
    EXPECT_EQ(doc["screens"],
              nlohmann::json::array({"PreloadScreen", "HomeScreen", "PlayablePianoScreen", "GameOverScreen"}))
        << doc["screens"].dump();
    ASSERT_EQ(doc["songPlayerRequests"].size(), 1U) << doc.dump();
    EXPECT_EQ(doc["songPlayerRequests"][0]["frame"], kOpen + 1);
    ASSERT_EQ(doc["games"].size(), 1U) << doc.dump();

    // The player on the catalogue's last song, playing.
    const auto image = platform::ImageFile::load(playing.string());
    ASSERT_TRUE(image);
    screenshot_pixels::keep(*image, "player_before_game", 768, 1024);

    const auto wav = click_samples::readWav(wavPath);
    ASSERT_TRUE(wav);
    const double rate = wav->rate;
    const auto quiet = static_cast<std::int64_t>(0.005 * rate);
    const auto offset = static_cast<double>(*clickOnset);
    const auto sampleAt = [&](double seconds) {
        return static_cast<std::int64_t>(seconds * rate);
    };
    // Every onset from one moment to another, in seconds.
    const auto onsets = [&](double from, double to) {
        std::vector<double> found;
        for (std::int64_t at = sampleAt(from);;) {
            at = click_samples::onsetIn(wav->mono, at, sampleAt(to), quiet);
            if (at < 0) {
                return found;
            }
            found.push_back((static_cast<double>(at) - offset) / rate);
            at += quiet;
        }
    };
    EXPECT_GE(onsets(kPlay / 60.0, kClose / 60.0).size(), 8U) << "the player sounded its song";

    // The game's notes: all of its own song, each heard where it was due, and nothing else heard.
    std::ifstream in(install / "assets" / "config.json");
    std::stringstream text;
    text << in.rdbuf();
    auto& appData = keyrush::AppData::getInstance();
    ASSERT_TRUE(appData.loadDocumentText(text.str()).ok());
    ASSERT_FALSE(appData.songs.empty());
    const auto serials = serialsOf(appData.findSongByName(appData.startSong));
    const auto playerSerials = serialsOf(appData.songs.back());
    ASSERT_FALSE(serials.empty());
    std::vector<double> due;
    for (const auto& note : doc["notes"]) {
        if (note["frame"].get<int>() < kPlayNow) {
            continue;
        }
        EXPECT_TRUE(serials.count(note["serial"].get<std::string>()) == 1) << note.dump();
        due.push_back(note["timeMs"].get<double>() / 1000.0);
    }
    ASSERT_GE(due.size(), 20U) << doc["notes"].dump();
    // Most of them are samples the player's song does not load, so a game left with the player's
    // samples would be heard only in part.
    const auto unshared = std::count_if(doc["notes"].begin(), doc["notes"].end(), [&](const auto& note) {
        return note["frame"].template get<int>() >= kPlayNow &&
               playerSerials.count(note["serial"].template get<std::string>()) == 0;
    });
    EXPECT_GE(unshared, 10) << "the player's song shares the game's samples";
    int silent = 0;
    for (const double d : due) {
        if (onsets(d - 0.002, d + 0.002).empty()) {
            ++silent;
        }
    }
    EXPECT_EQ(silent, 0) << "of " << due.size() << " notes due in the game";
    int stray = 0;
    for (const double heard : onsets(due.front() - 0.5, due.back() + 0.5)) {
        const bool isGameNote =
            std::any_of(due.begin(), due.end(), [heard](double d) { return std::abs(heard - d) < 0.002; });
        stray += isGameNote ? 0 : 1;
    }
    EXPECT_EQ(stray, 0) << "onsets in the game that are none of its notes";
}

} // namespace
