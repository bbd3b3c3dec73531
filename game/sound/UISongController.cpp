/*
 * Plays a melody one note per call: each call picks up at currentNote in the song's first track,
 * skips rests, wraps to the start and plays one sample from the start instrument's folder.
 */
#include "game/sound/UISongController.hpp"

#include "framework/natives/media/AudioPool.hpp"
#include "game/appdata/AppData.hpp"
#include "game/music/Song.hpp"
#include "game/music/Track.hpp"
#include "game/sound/Store.hpp"

namespace keyrush {

UISongController::UISongController(std::shared_ptr<Song> melody)
    : song(std::move(melody)) {}

void UISongController::playNote() {
    if (!Store::getInstance().audioEnabled() || !song || song->tracks.empty()) {
        return;
    }
    const auto& notes = song->tracks.front()->notes;
    // At most one pass over the track: a melody with no playable note plays nothing.
    for (std::size_t looked = 0; looked <= notes.size(); ++looked) {
        // After the last note currentNote equals the size, so the wrap waits for the next call:
        // with 3 notes the fourth finds 3 and restarts at 0.
        if (currentNote >= notes.size()) {
            currentNote = 0;
            if (notes.empty()) {
                return;
            }
        }
        const Note& note = notes[currentNote];
        ++currentNote;
        if (note.isRest()) {
            continue;
        }
        const std::string path =
            "instruments/" + AppData::getInstance().startInstrument + "/" + note.getSoundName(4) + ".mp3";
        halcyon::AudioPool::getInstance().output()->play(path, 1.0, {});
        return;
    }
}

} // namespace keyrush
