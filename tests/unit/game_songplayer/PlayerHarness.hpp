#pragma once

// The song player over a menu frame on a virtual clock: the one game harness with a catalogue of
// test songs, a fresh saved progress in a temporary folder, and a note player that records what
// it is asked to play (loads answered when the test says so).
#include "framework/display/dialogs/LoadingDialog.hpp"
#include "game/progress/SongStatus.hpp"
#include "game/songplayer/SongPlayerDialog.hpp"
#include "game/sound/Store.hpp"
#include "tests/support/GameHarness.hpp"

namespace keyrush::testing {

using RecordingPlayer = NoteRecorder;
using RecordingEffects = EffectRecorder;

// Songs of the test catalogue, in display order. At tempo 104 and base length 8 a tick lasts
// 125 ms on the desktop (60000 / 104 / 4.6, cut to whole milliseconds).
inline const char* const LONG_SONG = "Long Song"; // 30 whole notes: 480 ticks, 01:00
inline const char* const SONG_A = "Song A";       // the short songs: 2 ticks each
inline const char* const SONG_B = "Song B";
inline const char* const SONG_C = "Song C";

class PlayerHarness : public GameHarness<> {
protected:
    // runtimeVersion "AND ..." makes the framework an Android one.
    void SetUp() override { setUpWith(DESKTOP_OS, ""); }

    void setUpWith(const std::string& os, const std::string& runtime) {
        resetAll();
        makeFolder("keyrush-songplayer");
        notePlayer = std::make_shared<NoteRecorder>();
        player = notePlayer;
        recordNotes();
        sounds = std::make_shared<EffectRecorder>();
        effects = sounds;
        startFrame(os, runtime);
        recordSounds();
        loadCatalogue();
        for (const auto& instrument : AppData::getInstance().instruments) {
            halcyon::NativeSounds::getInstance().addCache(instrument.id);
        }
        openProgress([] { return 0.5; });
    }

    static void resetAll() { resetSingletons(); }

    // The shipped settings with four songs of our own; the long song is the start song.
    static void loadCatalogue() {
        auto document = shippedDocument();
        document["settings"]["startSong"] = LONG_SONG;
        document["settings"]["shouldGenerateSongsForEachInstrument"] = false;
        std::string wholeNotes = "o4 l1";
        for (int i = 0; i < 30; ++i) {
            wholeNotes += i % 2 == 0 ? " c" : " e";
        }
        const auto song = [](const char* name, int id, int album, const std::string& main) {
            return nlohmann::ordered_json{
                {"name", name},
                {"artist", "Test"},
                {"id", id},
                {"tempo", 104},
                {"speedUpMultiplier", 1.05},
                {"baseLength", 8},
                {"octaveShift", 0},
                {"albumId", album},
                {"backTrackVolumeAdjust", 1},
                {"price", nlohmann::ordered_json::array({{{"currency", "coins"}, {"value", 10}}})},
                {"allowParallelTiles", false},
                {"mainTrack", main},
                {"otherTracks", nlohmann::ordered_json::array()}};
        };
        nlohmann::ordered_json songs;
        songs["long"] = song(LONG_SONG, 1, 1, wholeNotes);
        songs["a"] = song(SONG_A, 2, 2, "o4 l8 g");
        songs["b"] = song(SONG_B, 3, 3, "o4 l8 a");
        songs["c"] = song(SONG_C, 4, 1, "o4 l8 b");
        document["songs"] = songs;
        loadDocument(document);
    }

    // Opens the player and lets its entry end (its samples then start loading).
    std::shared_ptr<SongPlayerDialog> openPlayer() {
        auto dialog = SongPlayerDialog::open();
        frames(20);
        return dialog;
    }
    // Answers the sample loads and runs the frame that delivers the last one.
    void loadSamples() {
        for (int i = 0; i < 50 && !player->pending.empty(); ++i) {
            player->answerLoads();
            frames(1);
        }
        frames(15); // the cache finishes 0.2 s after a skipped last entry at most
    }

    static void setUnlocked(const std::vector<std::string>& names) {
        for (const auto& status : PersistentData::getInstance().getArrayfiedSongStatuses()) {
            status->unlocked = std::find(names.begin(), names.end(), status->songName) != names.end();
        }
    }
    static void select(const std::string& name) {
        auto& progress = PersistentData::getInstance();
        progress.setSelectedSongName(name);
    }
    static bool loadingShown() {
        return halcyon::StageUIController::getInstance().findComponentByClass<halcyon::LoadingDialog>() !=
               nullptr;
    }

    std::shared_ptr<RecordingPlayer> player;
    std::shared_ptr<RecordingEffects> effects;
};

} // namespace keyrush::testing
