#pragma once

#include "game/music/TileSequence.hpp"

#include <vector>

namespace keyrush {

// The game screen's cursor over a tile sequence.
class TileSequenceController {
public:
    // The sequence is not owned and must outlive the controller (the store keeps it).
    explicit TileSequenceController(const TileSequence& sequence);

    // The tile at currentTile, or null when the sequence is done.
    [[nodiscard]] const TileData* getNextTile() const;
    void advanceTile() { ++currentTile; }
    [[nodiscard]] bool isDone() const;
    // The middle tile's index, fixed at the first call.
    [[nodiscard]] int getSequenceHalf();
    // Every distinct tile length, in order of first occurrence.
    [[nodiscard]] std::vector<double> getCacheInfo() const;

    const TileSequence& tileSequence;
    int currentTile = 0;
    int halfID = -1;
};

} // namespace keyrush
