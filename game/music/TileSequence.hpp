#pragma once

#include "game/config/Instrument.hpp"
#include "game/music/Song.hpp"
#include "game/music/TileData.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace keyrush {

// A song turned into tiles for one instrument's level: the key voices of the level
// start tiles, every other note rides along inside them.
class TileSequence {
public:
    static constexpr int STANDARD_TICK_LENGTH = 16;

    TileSequence() = default;
    TileSequence(const TileSequence&) = delete;
    TileSequence& operator=(const TileSequence&) = delete;

    // Walks the song's clock once and builds the tiles. The song's tracks must be
    // built; the sequence keeps them alive for as long as its tiles refer to them.
    // The instrument is the one the player has selected.
    void initWithSong(const Song& song, const Instrument& instrument);
    [[nodiscard]] bool isBuilt() const { return built_; }

    // The diagnostic listing (a line of hyphens, every tile with its filled slots).
    [[nodiscard]] std::string dumpInfo() const;

    [[nodiscard]] static bool isKeyTrack(std::string_view trackType, std::string_view level);

    std::vector<TileData> tiles;

private:
    std::vector<std::shared_ptr<Track>> tracks_;
    bool built_ = false;
};

} // namespace keyrush
