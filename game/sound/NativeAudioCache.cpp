/*
 * Collects the distinct samples of a song and has the native sound layer load them, then plays
 * single notes from that set. Loading and playing are tied together by the note's serial: it is
 * the id a sample is loaded under and the id it is played by. Both sides skip rests and back
 * vocals.
 */
#include "game/sound/NativeAudioCache.hpp"

#include "framework/natives/media/NativeSounds.hpp"
#include "game/appdata/AppData.hpp"
#include "game/music/Song.hpp"
#include "game/music/Track.hpp"
#include "game/progress/PersistentData.hpp"
#include "game/sound/Store.hpp"

#include <algorithm>

namespace keyrush {

std::shared_ptr<Song> NativeAudioCache::lastCached;

void NativeAudioCache::cacheSong(const std::shared_ptr<Song>& song, std::optional<Instrument> forInstrument,
                                 std::function<void()> onComplete) {
    // The instrument must be set before the list is built, because getSoundURL reads it for the
    // folder and length limit.
    if (forInstrument) {
        instrument = std::move(forInstrument);
    } else {
        instrument =
            AppData::getInstance().findInstrumentById(PersistentData::getInstance().selectedInstrumentId());
    }
    std::vector<halcyon::NativeSoundCache::Entry> list;
    for (const auto& track : song->tracks) {
        if (track->trackType == Track::TYPE_BACK_VOCAL) {
            continue;
        }
        for (const Note& note : track->notes) {
            if (note.isRest()) {
                continue;
            }
            const std::string serial = note.getSerial();
            // Notes repeat within and across tracks; a serial met three times is still listed
            // once.
            const bool listed =
                std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.id == serial; });
            if (!listed) {
                list.push_back({serial, getSoundURL(note)});
            }
        }
    }
    halcyon::NativeSounds::getInstance().cacheSounds(instrument ? instrument->id : std::string(),
                                                     std::move(list), std::move(onComplete));
    lastCached = song;
}

void NativeAudioCache::playNote(const Note& note, std::optional<double> startSeconds) const {
    if (note.isRest() || !Store::getInstance().audioEnabled()) {
        return;
    }
    // A note without a track gets an empty type and plays at full volume.
    const std::string_view type =
        note.track != nullptr ? std::string_view(note.track->trackType) : std::string_view();
    if (type == Track::TYPE_BACK_VOCAL) {
        return;
    }
    // Only TYPE_OTHER tracks take the song's own volume factor, read from the song cached last.
    const double volume = type == Track::TYPE_OTHER && lastCached ? lastCached->backTrackVolumeAdjust : 1.0;
    halcyon::NativeSounds::getInstance().playSound(note.getSerial(), volume, startSeconds);
}

} // namespace keyrush
