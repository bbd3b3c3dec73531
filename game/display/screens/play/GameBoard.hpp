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
    // Where an element at `y` of the old rows lies on `next`: its distance to the screen's
    // bottom scaled to the new rows and `shiftRows` rows higher. The grid follows, so rows
    // placed afterwards line up with the ones moved.
    void relayout(const TileGeometry& next, double shiftRows);
    [[nodiscard]] double relaidY(double y, double ratio, double shiftRows) const;

    TileGeometry geometry;
    std::vector<std::shared_ptr<platform::DisplayObject>> displayingTiles;
    std::vector<std::shared_ptr<Tile>> pendingTiles;
    double renderedTicks = 0.0;
    double bottomTick = -2.0;
    // The scroll since the last half-row step.
    double dy = 0.0;
    // `dy` when every tile was last put on its tick (start, speed-up, revival).
    double dyAtPlacement = 0.0;
};

} // namespace keyrush
