#pragma once

#include "game/models/PlatformId.hpp"
#include "game/models/appdata/Instrument.hpp"
#include "game/models/appdata/Price.hpp"
#include "game/models/music/primitives/Track.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keyrush {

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
    // Drops the voices (another song is being built); sequences and controllers that
    // still hold them keep them alive.
    void dropTracks();
    [[nodiscard]] bool hasTracks() const { return !tracks.empty(); }

    void setPrice(std::vector<Price> prices) { price = std::move(prices); }
    // The price at the instrument's position with per-instrument pricing, otherwise the
    // first one; none when the list has no such entry.
    [[nodiscard]] std::optional<Price> getPrice(const Instrument& instrument, bool pricePerInstrument) const;
    // As above, with the per-instrument flag of the loaded catalogue.
    [[nodiscard]] std::optional<Price> getPrice(const Instrument& instrument) const;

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

private:
    void addTrack(std::string_view type, std::string_view text);
};

} // namespace keyrush
