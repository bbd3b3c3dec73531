/*
 * Switches sound on and off and prepares a chosen song for play. selectSong saves the choice, has
 * the voices built, then derives the tile sequence and starts caching the samples for the same
 * instrument.
 */
#include "game/models/Store.hpp"

#include "framework/controllers/AudioPool.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "game/controllers/NativeAudioCache.hpp"
#include "game/models/AppData.hpp"
#include "game/models/PersistentData.hpp"
#include "game/models/music/metadata/TileSequence.hpp"

HALCYON_REGISTER_CLASS(keyrush::Store, "keyrush.models::Store")

namespace keyrush {

// The pool has its own flag, so both are set together to stay in step.
void Store::setAudioEnabled(bool enabled) {
    audioEnabled_ = enabled;
    halcyon::AudioPool::getInstance().enabled = enabled;
}

void Store::selectSong(const std::shared_ptr<Song>& song, const std::string& instrumentId,
                       std::function<void()> onLoaded) {
    if (!song) {
        return;
    }
    auto& progress = PersistentData::getInstance();
    progress.setSelectedSongName(song->name);
    if (!instrumentId.empty()) {
        progress.setSelectedInstrumentId(instrumentId);
    }
    selectedSong = song;
    auto& appData = AppData::getInstance();
    appData.buildSongTracks(song);
    auto instrument = appData.findInstrumentById(progress.selectedInstrumentId());
    // An unknown saved instrument falls back to the first one without changing what is saved; with
    // no instruments at all the pointer stays null and the tile sequence is left uninitialised.
    if (!instrument && !appData.instruments.empty()) {
        instrument = appData.instruments.front();
    }
    tileSequence = std::make_shared<TileSequence>();
    if (instrument) {
        tileSequence->initWithSong(*song, *instrument);
    }
    nativeAudioCache = std::make_shared<NativeAudioCache>();
    nativeAudioCache->cacheSong(song, instrument, std::move(onLoaded));
}

} // namespace keyrush
