/*
 * Keeps a song's best results, which only rise until init resets them, converts them to and from
 * JSON, and derives a numeric id from the app configuration.
 */
#include "game/progress/SongStatus.hpp"

#include "game/appdata/AppData.hpp"
#include "game/progress/JsonValues.hpp"

#include <algorithm>

namespace keyrush {

void SongStatus::init(std::string name, std::optional<std::string> instrument) {
    songName = std::move(name);
    instrumentId = std::move(instrument);
    unlocked = false;
    bestScore_ = 0;
    stars_ = 0;
}

void SongStatus::setBestScore(int score) {
    // With 1200 stored, an offer of 900 leaves 1200 and one of 120000 gives 99999; a negative
    // offer changes nothing.
    bestScore_ = std::max(bestScore_, std::min(score, MAX_SCORE));
}

void SongStatus::setStars(int count) {
    stars_ = std::max(stars_, std::min(count, MAX_STARS));
}

int SongStatus::getID(const AppData& appData) const {
    const auto song = appData.findSongByName(songName);
    const int songId = song ? song->id : 0;
    if (!appData.shouldGenerateSongsForEachInstrument) {
        return songId;
    }
    const auto instrument = instrumentId ? appData.findInstrumentById(*instrumentId) : std::nullopt;
    const int position = instrument ? instrument->numericId : 0;
    // Each song owns a block of as many ids as there are instruments: with 4 instruments, song 3
    // at position 2 gives 2 x 4 + 2 + 1 = 11. Blocks stay apart only while positions run from 0 to
    // the instrument count minus 1.
    return (songId - 1) * static_cast<int>(appData.instruments.size()) + position + 1;
}

nlohmann::json SongStatus::toJson() const {
    return {{"songName", songName},
            {"instrumentId", instrumentId ? nlohmann::json(*instrumentId) : nlohmann::json(nullptr)},
            {"unlocked", unlocked},
            {"bestScore", bestScore_},
            {"stars", stars_}};
}

SongStatus SongStatus::fromJson(const nlohmann::json& object) {
    SongStatus status;
    status.songName = json_values::text(object, "songName");
    status.instrumentId = json_values::optionalText(object, "instrumentId");
    status.unlocked = json_values::flag(object, "unlocked");
    status.setBestScore(json_values::count(object, "bestScore"));
    status.setStars(json_values::count(object, "stars"));
    return status;
}

} // namespace keyrush
