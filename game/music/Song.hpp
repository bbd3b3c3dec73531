#pragma once

#include "game/config/Instrument.hpp"
#include "game/config/PlatformId.hpp"
#include "game/config/Price.hpp"
#include "game/music/Track.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keyrush {

// How the catalogue that holds a song prices it: one price for every instrument, or one each.
// The catalogue answers with its current settings, so a song needs no way back to it.
class SongPricing {
public:
    virtual ~SongPricing() = default;
    [[nodiscard]] virtual bool pricesPerInstrument() const = 0;
};

// The notation texts of a song's voices as the catalogue gives them. A song keeps them from
// reading, so its voices can be built again and again without the catalogue's document.
struct TrackTexts {
    std::string main;
    std::optional<std::string> secondary;
    std::vector<std::string> others;
    std::optional<std::string> backVocal;
    std::optional<std::vector<std::string>> supportMains;
};

// A configured song: what the catalogue says about it and, once built, its voices.
class Song {
public:
    Song(std::string songName, std::string songArtist, int songId, std::string songSlug, int songTempo,
         double songSpeedUpMultiplier, int songBaseLength, int songOctaveShift, int songAlbumId,
         double songBackTrackVolumeAdjust = 1.0);

    // Builds the voices: main, secondary (if given), the others, the back vocal (if
    // given), then the support main voices. An empty text still adds a track.
    void initWithRawData(std::string_view mainText, const std::optional<std::string>& secondaryText,
                         const std::vector<std::string>& otherTexts,
                         const std::optional<std::string>& backVocalText,
                         const std::optional<std::vector<std::string>>& supportMainTexts = std::nullopt);
    // Builds the voices from the song's own texts (an empty main voice when it has none).
    void buildTracks();
    // Drops the voices (another song is being built); sequences and controllers that
    // still hold them keep them alive.
    void dropTracks();
    [[nodiscard]] bool hasTracks() const { return !tracks.empty(); }

    void setPrice(std::vector<Price> prices) { price = std::move(prices); }
    // The price at the instrument's position with per-instrument pricing, otherwise the
    // first one; none when the list has no such entry.
    [[nodiscard]] std::optional<Price> getPrice(const Instrument& instrument, bool pricePerInstrument) const;
    // As above, with the per-instrument flag of the catalogue that holds the song (one price for
    // every instrument once that catalogue is gone, or for a song no catalogue holds).
    [[nodiscard]] std::optional<Price> getPrice(const Instrument& instrument) const;
    void setPricing(std::weak_ptr<const SongPricing> catalogue) { pricing = std::move(catalogue); }

    [[nodiscard]] double getMillisecondsPerTick(std::string_view platform = PlatformId::DESKTOP) const;
    [[nodiscard]] double getMillisecondsPerTickFast() const;

    std::string name;
    std::string artist;
    int id = 0;
    int albumId = 0;
    std::string slug;
    int tempo = 120;
    double speedUpMultiplier = 1.0;
    int baseLength = 8;
    int octaveShift = 0;
    int lengthInTicks = 0;
    double backTrackVolumeAdjust = 1.0;
    bool allowParallelTiles = false;
    bool hasBackVocal = false;
    std::vector<std::shared_ptr<Track>> tracks;
    std::vector<Price> price;
    TrackTexts trackTexts;

private:
    std::weak_ptr<const SongPricing> pricing;

    void addTrack(std::string_view type, std::string_view text);
};

} // namespace keyrush
