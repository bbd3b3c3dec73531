#pragma once

#include "game/play/TileGeometry.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace platform {
class DisplayObject;
}

namespace keyrush {

class LaneChooser;
class Song;
class Tile;
class TileData;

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
    // The touch rules' hit test of a tile `height` tall (its bottom at y, centred on x): a little
    // wider than the lane and reaching half a row below it; a coin tile's only the wide box.
    [[nodiscard]] bool hitsTile(const platform::DisplayObject& tile, double height, double x, double y,
                                bool wideOnly = false) const;
    enum class Oldest {
        OnBoard,  // still there, or returned to the pool once below the board
        Missed,   // a song tile left the board unpressed (never while auto-playing)
        NoneLeft, // the board is empty: the pass is over
    };
    // Looks after the lowest element of the board.
    [[nodiscard]] Oldest stepOldestElement(bool autoPlay);
    // Centres a tile (a song tile or a special one) on a lane, 0 to 3.
    static void putTileOnLane(platform::DisplayObject& tile, int lane);
    // Places the sequence's tile `data` (number `dataID`) at the top of the board, a pair's
    // two tiles when it is one, with tiles borrowed from the pool; `nextId` numbers them.
    void
    placeRow(const TileData& data, int dataID, bool allowPairs, LaneChooser& lanes, int& nextId,
             const std::function<void(const std::shared_ptr<platform::DisplayObject>&)>& moveBelowInterface);
    // The distance a frame moves the rows at the song's first speed: a row a tick of the song
    // (an instrument may play it faster), at the frame rate given.
    [[nodiscard]] double tileSpeedFor(const Song& song, double instrumentMultiplier, double fps) const;
    // A new pass starts seven rows below the board's bottom.
    void restartPass();
    // The grid moves half a row on without the rows moving (once the first screenful is placed).
    void halfRowStepInPlace() {
        bottomTick += 0.5;
        dyAtPlacement += halfRowStep();
    }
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
