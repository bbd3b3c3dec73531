/*
 * Walks a finished tile sequence by index and answers questions about it as a whole. The sequence
 * is only referenced, so its tiles must stay unchanged while a returned tile pointer is in use.
 */
#include "game/music/TileSequenceController.hpp"

#include <algorithm>

namespace keyrush {

TileSequenceController::TileSequenceController(const TileSequence& sequence)
    : tileSequence(sequence) {}

const TileData* TileSequenceController::getNextTile() const {
    if (isDone() || currentTile < 0) {
        return nullptr;
    }
    return &tileSequence.tiles[static_cast<std::size_t>(currentTile)];
}

bool TileSequenceController::isDone() const {
    return currentTile >= static_cast<int>(tileSequence.tiles.size());
}

int TileSequenceController::getSequenceHalf() {
    // -1 marks a half not yet worked out; 7 tiles give index 3.
    if (halfID < 0) {
        halfID = static_cast<int>(tileSequence.tiles.size() / 2);
    }
    return halfID;
}

std::vector<double> TileSequenceController::getCacheInfo() const {
    std::vector<double> lengths;
    for (const TileData& tile : tileSequence.tiles) {
        // Exact comparison works because equal tick counts divided by the same factor give
        // identical doubles.
        if (std::find(lengths.begin(), lengths.end(), tile.lengthInTicks) == lengths.end()) {
            lengths.push_back(tile.lengthInTicks);
        }
    }
    return lengths;
}

} // namespace keyrush
