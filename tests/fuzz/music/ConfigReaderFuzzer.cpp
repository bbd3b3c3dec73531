// Feeds arbitrary bytes to the configuration reader and the catalogue checker; a
// document that loads also has its first songs built into tracks and tiles.
#include "game/appdata/AppData.hpp"
#include "game/appdata/ConfigChecker.hpp"
#include "game/music/TileSequence.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)keyrush::ConfigChecker::checkText(text);
    keyrush::AppData& appData = keyrush::AppData::getInstance();
    const keyrush::LoadResult result = appData.loadDocumentText(text);
    if (!result.ok()) {
        (void)result.message();
        return 0;
    }
    std::size_t built = 0;
    for (const auto& song : appData.songs) {
        if (++built > 3) {
            break;
        }
        appData.buildSongTracks(song);
        // Tempo and base length are positive here; keep absurd lengths from taking long.
        if (song->lengthInTicks > 100000 || song->baseLength > 64) {
            continue;
        }
        for (const keyrush::Instrument& instrument : appData.instruments) {
            keyrush::TileSequence sequence;
            sequence.initWithSong(*song, instrument);
            (void)song->getPrice(instrument);
        }
    }
    for (int number = -1; number < 4; ++number) {
        (void)appData.getSongLeaderboardId(number);
    }
    return 0;
}
