/*
 * Turns a picked song and instrument into a playable game in two steps. The first saves the
 * selection and builds the tracks and tiles; the second asks the note player made in the first to
 * load the samples. The caller can therefore publish the game before loading begins.
 */
#include "game/sound/ChosenGame.hpp"

#include "game/appdata/AppData.hpp"
#include "game/music/Song.hpp"
#include "game/music/TileSequence.hpp"
#include "game/progress/PersistentData.hpp"
#include "game/sound/NativeAudioCache.hpp"

namespace keyrush {

std::shared_ptr<ChosenGame> ChosenGameLoader::choose(const std::shared_ptr<Song>& song,
                                                     const std::string& instrumentId,
                                                     const std::function<void(const std::string&)>& print) {
    auto& progress = PersistentData::getInstance();
    progress.setSelectedSongName(song->name);
    // An empty id leaves the saved instrument as it was; the lookup below reads the id back from
    // the progress, so both cases take one path.
    if (!instrumentId.empty()) {
        progress.setSelectedInstrumentId(instrumentId);
    }
    auto& appData = AppData::getInstance();
    appData.buildSongTracks(song);
    auto game = std::make_shared<ChosenGame>();
    game->song = song;
    game->instrument = appData.findInstrumentById(progress.selectedInstrumentId());
    if (!game->instrument && !appData.instruments.empty()) {
        game->instrument = appData.instruments.front();
    }
    game->tileSequence = std::make_shared<TileSequence>();
    // With no instrument at all, the tile sequence stays uninitialised but is still non-null.
    if (game->instrument) {
        game->tileSequence->initWithSong(*song, *game->instrument);
        if (print) {
            std::string dump = game->tileSequence->dumpInfo();
            dump.pop_back(); // the log adds the last line break
            print(dump);
        }
    }
    game->notePlayer = std::make_shared<NativeAudioCache>();
    return game;
}

void ChosenGameLoader::loadSamples(const ChosenGame& game, std::function<void()> onLoaded) {
    game.notePlayer->cacheSong(game.song, game.instrument, std::move(onLoaded));
}

} // namespace keyrush
