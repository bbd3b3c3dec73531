#pragma once

#include "game/display/tiles/TileGeometry.hpp"

#include <memory>
#include <vector>

namespace platform {
class DisplayObject;
}

namespace keyrush {

class Tile;

// The rows of one game: the elements on the board from the oldest (lowest) up, the song tiles
// still to press, and where the scroll stands on the song's grid. Its geometry is the one
// every tile of the game reads through its host.
class GameBoard {
public:
    explicit GameBoard(const TileGeometry& rows)
        : geometry(rows) {}

    [[nodiscard]] static std::shared_ptr<Tile> asTile(const std::shared_ptr<platform::DisplayObject>& e);

    // The exact half of a row: with an odd row height (341 units on a 9:16 screen) the whole-unit
    // half would put every row placed during play a little off the first screenful's grid.
    [[nodiscard]] double halfRowStep() const { return geometry.tileHeight / 2.0; }
    // How tall an element counts on the board (a pressed tile reaches a row further).
    [[nodiscard]] double elementHeight(const std::shared_ptr<platform::DisplayObject>& e) const;
    // The newest tile's top is above the visible top by half a row.
    [[nodiscard]] bool isScreenFilled() const;
    // Puts a song tile where its first tick lies on the grid.
    void putTileOnTick(Tile& tile) const;
    // Lays the rows out on `next`: the guideline `shiftRows` rows higher than its old distance
    // to the board's bottom scaled to the new rows, and every element as far from it in rows as
    // before, so each note is due when it was. The grid follows, so rows placed afterwards line
    // up with the ones moved. Answers where the guideline is now.
    double relayout(const TileGeometry& next, double shiftRows, double guidelineY);
    // Where an element at `y` before the last relayout is now.
    [[nodiscard]] double relaidY(double y) const;

    TileGeometry geometry;
    std::vector<std::shared_ptr<platform::DisplayObject>> displayingTiles;
    std::vector<std::shared_ptr<Tile>> pendingTiles;
    double renderedTicks = 0.0;
    double bottomTick = -2.0;
    // The scroll since the last half-row step.
    double dy = 0.0;
    // `dy` when every tile was last put on its tick (start, speed-up, revival).
    double dyAtPlacement = 0.0;

private:
    // The last relayout's move: y' = guidelineAfter - (guidelineBefore - y) * ratio.
    double guidelineBefore_ = 0.0;
    double guidelineAfter_ = 0.0;
    double ratio_ = 1.0;
    bool moved_ = false;
};

} // namespace keyrush
