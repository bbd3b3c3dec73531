#pragma once

#include "game/sound/AudioCache.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace keyrush {

class Song;

// The note player: loads every sample a song needs, then plays its notes.
class NativeAudioCache : public AudioCache {
public:
    // Loads the song's samples for the instrument (the player's selected one when none),
    // then runs onComplete; it runs in every case, also for a song with no playable note.
    void cacheSong(const std::shared_ptr<Song>& song, std::optional<Instrument> forInstrument = std::nullopt,
                   std::function<void()> onComplete = {});
    // startSeconds: when on the audio clock the note is due (none: at once).
    void playNote(const Note& note, std::optional<double> startSeconds = std::nullopt) const;

    // The song cached last by any note player: the only one whose samples are loaded.
    static std::shared_ptr<Song> lastCached;
};

} // namespace keyrush
