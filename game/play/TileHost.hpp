#pragma once

namespace keyrush {

class Note;
class Tile;
struct TileGeometry;

// What a tile needs from the screen it plays on: where notes sound and where the news of a
// completed long tile goes, and the game's row sizes.
class TileHost {
public:
    virtual ~TileHost() = default;
    [[nodiscard]] virtual double guidelineY() const = 0;
    // The rows of the game the tile belongs to.
    [[nodiscard]] virtual const TileGeometry& geometry() const = 0;
    [[nodiscard]] virtual bool allowParallelTiles() const = 0;
    [[nodiscard]] virtual bool shouldDisplayScore() const = 0;
    // `rowY` is where the sounding half row's bottom lies now (for the exact due time);
    // `rowTick` is that half row's place in the tile sequence.
    virtual void onNoteDidPlay(const Note& note, double rowY, double rowTick) = 0;
    virtual void onLongTileComplete(Tile& tile) = 0;
};

} // namespace keyrush
