/*
 * Builds a song's voices from their texts, and works out its price and playing speed. buildTracks
 * passes the stored texts to initWithRawData, which replaces the voices by calling addTrack for
 * each text in a fixed order. That order decides the track ids, and the longest voice sets the
 * song's length.
 */
#include "game/music/Song.hpp"

#include <algorithm>
#include <utility>

namespace keyrush {

Song::Song(std::string songName, std::string songArtist, int songId, std::string songSlug, int songTempo,
           double songSpeedUpMultiplier, int songBaseLength, int songOctaveShift, int songAlbumId,
           double songBackTrackVolumeAdjust)
    : name(std::move(songName))
    , artist(std::move(songArtist))
    , id(songId)
    , albumId(songAlbumId)
    , slug(std::move(songSlug))
    , tempo(songTempo)
    , speedUpMultiplier(songSpeedUpMultiplier)
    , baseLength(songBaseLength)
    , octaveShift(songOctaveShift)
    , backTrackVolumeAdjust(songBackTrackVolumeAdjust) {}

void Song::initWithRawData(std::string_view mainText, const std::optional<std::string>& secondaryText,
                           const std::vector<std::string>& otherTexts,
                           const std::optional<std::string>& backVocalText,
                           const std::optional<std::vector<std::string>>& supportMainTexts) {
    tracks.clear();
    addTrack(Track::TYPE_MAIN, mainText);
    if (secondaryText) {
        addTrack(Track::TYPE_SECONDARY, *secondaryText);
    }
    for (const auto& text : otherTexts) {
        addTrack(Track::TYPE_OTHER, text);
    }
    if (backVocalText) {
        addTrack(Track::TYPE_BACK_VOCAL, *backVocalText);
        hasBackVocal = true;
    }
    if (supportMainTexts) {
        for (const auto& text : *supportMainTexts) {
            addTrack(Track::TYPE_MAIN, text);
        }
    }
}

void Song::buildTracks() {
    initWithRawData(trackTexts.main, trackTexts.secondary, trackTexts.others, trackTexts.backVocal,
                    trackTexts.supportMains);
}

// The Track constructor copies octaveShift from this song, so the shift has to be set before. The
// id is the number of tracks already there, which makes it the track's index, starting at 0.
void Song::addTrack(std::string_view type, std::string_view text) {
    auto track = std::make_shared<Track>(*this, type);
    track->initWithRawString(text);
    track->id = static_cast<int>(tracks.size());
    lengthInTicks = std::max(lengthInTicks, track->lengthInTicks);
    tracks.push_back(std::move(track));
}

void Song::dropTracks() {
    tracks.clear();
}

std::optional<Price> Song::getPrice(const Instrument& instrument, bool pricePerInstrument) const {
    const int index = pricePerInstrument ? instrument.numericId : 0;
    // A per-instrument list shorter than the instrument's number gives no price; it does not fall
    // back to the first entry.
    if (index < 0 || static_cast<std::size_t>(index) >= price.size()) {
        return std::nullopt;
    }
    return price[static_cast<std::size_t>(index)];
}

std::optional<Price> Song::getPrice(const Instrument& instrument) const {
    // If the catalogue is gone, lock gives null and the first price is used.
    const auto catalogue = pricing.lock();
    return getPrice(instrument, catalogue && catalogue->pricesPerInstrument());
}

double Song::getMillisecondsPerTick(std::string_view platform) const {
    // At tempo 120, 60000 / tempo is 500 ms: base length 8 gives k = 1 and 500 / 4 = 125 ms on
    // iOS, base length 16 gives k = 0.5 and 250 ms. Neither tempo nor baseLength may be 0.
    const double k = 8.0 / baseLength;
    const double divisor = platform == PlatformId::IOS ? 4.0 : 4.6;
    return 60000.0 / tempo / (divisor * k);
}

// Ignores the base length and uses the divisor 4.6 on every platform.
double Song::getMillisecondsPerTickFast() const {
    return 60000.0 / tempo / 4.6;
}

} // namespace keyrush
