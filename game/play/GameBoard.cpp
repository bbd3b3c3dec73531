/*
 * Keeps the falling rows in a list from oldest to newest: placeRow appends at the back,
 * stepOldestElement looks at the front and removes from there. Song tiles take their heights on
 * the screen from one grid, made of bottomTick and the scroll dy, so a row placed during play
 * lines up with those already moving. A relayout rescales the grid and the elements together, and
 * keeps its numbers so that relaidY can move other objects the same way afterwards. Song tiles are
 * borrowed from the shared pool and go back to it once they are below the board.
 */
#include "game/play/GameBoard.hpp"

#include "game/music/Song.hpp"
#include "game/play/LaneChooser.hpp"
#include "game/play/SpecialTile.hpp"
#include "game/play/Tile.hpp"
#include "game/play/TilePool.hpp"

#include <cmath>
#include <stdexcept>

namespace keyrush {

std::shared_ptr<Tile> GameBoard::asTile(const std::shared_ptr<platform::DisplayObject>& e) {
    return std::dynamic_pointer_cast<Tile>(e);
}

double GameBoard::elementHeight(const std::shared_ptr<platform::DisplayObject>& e) const {
    if (auto tile = asTile(e)) {
        // With a tileHeight of 340 and a halfTileHeight of 170, a tile with two middle pieces
        // counts 680 units, and 1020 once pressed.
        const double base = tile->hasBeenPressed ? 2.0 * geometry.tileHeight : geometry.tileHeight;
        return base + tile->middleCount() * geometry.halfTileHeight;
    }
    return geometry.tileHeight;
}

bool GameBoard::isScreenFilled() const {
    if (displayingTiles.empty()) {
        return false;
    }
    // Only a song tile at the back can answer true; with a special tile there the screen counts as
    // not filled.
    auto last = asTile(displayingTiles.back());
    if (!last) {
        return false;
    }
    return last->y() - last->getHeight() < geometry.visibleTop - geometry.halfTileHeight;
}

bool GameBoard::hitsTile(const platform::DisplayObject& tile, double height, double x, double y,
                         bool wideOnly) const {
    const double w = TileGeometry::TILE_WIDTH;
    const double half = geometry.halfTileHeight;
    const double dx = std::abs(x - tile.x());
    const double ty = tile.y();
    if (wideOnly) {
        return dx < w / 1.1 && ty - height - half < y && y < ty + half;
    }
    // y grows downwards and ty is the bottom edge. The wide box reaches into the neighbouring
    // lanes but only a little above the tile, the narrow one keeps to the lane and reaches higher:
    // with a half row of 170, that is 42.5 units above the top against 170.
    const bool wide = dx < w / 1.1 && ty - height - half / 4.0 < y && y < ty + half;
    const bool narrow = dx < w / 2.0 && ty - height - half < y && y < ty + half;
    return wide || narrow;
}

GameBoard::Oldest GameBoard::stepOldestElement(bool autoPlay) {
    if (displayingTiles.empty()) {
        return Oldest::NoneLeft;
    }
    const auto e = displayingTiles.front();
    const double h = elementHeight(e);
    auto tile = asTile(e);
    // A miss is decided before the removal below: an unpressed tile is at least one row tall, so
    // it passes this limit no later than that one. The twin is checked too, because only the front
    // element is looked at. A missed tile stays at the front of the list.
    if (tile && tile->y() > TileGeometry::SCREEN_BOTTOM + geometry.tileHeight && !autoPlay) {
        auto twin = tile->brother.lock();
        if (!tile->hasBeenPressed || (twin && !twin->hasBeenPressed)) {
            return Oldest::Missed;
        }
    }
    if (e->y() > TileGeometry::SCREEN_BOTTOM + h) {
        if (tile) {
            TilePool::getInstance().lendTile(tile);
        } else {
            e->setVisible(false);
        }
        displayingTiles.erase(displayingTiles.begin());
    }
    return Oldest::OnBoard;
}

void GameBoard::putTileOnLane(platform::DisplayObject& tile, int lane) {
    if (lane < 0 || lane > 3) {
        throw std::out_of_range("[PianoScreen] Invalid lane!");
    }
    if (auto* t = dynamic_cast<Tile*>(&tile)) {
        t->lane = lane;
    } else if (auto* s = dynamic_cast<SpecialTile*>(&tile)) {
        s->lane = lane;
    }
    // The x is the lane's middle: lane 2 lies two and a half tile widths from the left edge.
    tile.setX(TileGeometry::TILE_WIDTH / 2.0 + lane * TileGeometry::TILE_WIDTH);
}

void GameBoard::placeRow(
    const TileData& data, int dataID, bool allowPairs, LaneChooser& lanes, int& nextId,
    const std::function<void(const std::shared_ptr<platform::DisplayObject>&)>& moveBelowInterface) {
    auto& pool = TilePool::getInstance();
    auto tile = pool.borrowTile(data.lengthInTicks);
    // A pair is a tile of exactly one tick that also has notes on its second half, at 0.5.
    const bool isDouble = allowPairs && data.lengthInTicks == 1.0 && !data.getNotesAt(0.5).empty();
    tile->populateWithData(data, nextId++);
    tile->dataID = dataID;
    moveBelowInterface(tile);
    // The previous lane is read from the back of the list, so this has to happen before the new
    // tile is pushed. It stays -1 on an empty board.
    if (isDouble) {
        int lastLane = -1;
        if (!displayingTiles.empty()) {
            const auto& lastElement = displayingTiles.back();
            if (auto t = asTile(lastElement)) {
                lastLane = t->lane;
            } else if (auto s = std::dynamic_pointer_cast<SpecialTile>(lastElement)) {
                lastLane = s->lane;
            }
        }
        putTileOnLane(*tile, lanes.doubleTileLane(lastLane));
    } else {
        putTileOnLane(*tile, lanes.randomLane());
    }
    putTileOnTick(*tile);
    if (data.lengthInTicks >= 3.0) {
        lanes.forgetHalves();
    }
    displayingTiles.push_back(tile);
    pendingTiles.push_back(tile);
    if (isDouble) {
        auto twin = pool.borrowTile(data.lengthInTicks);
        twin->populateWithData(data, nextId++);
        twin->dataID = tile->dataID;
        moveBelowInterface(twin);
        // Two lanes further, wrapping round, so a pair takes lanes 0 and 2 or 1 and 3 and is never
        // side by side.
        putTileOnLane(*twin, (tile->lane + 2) % 4);
        putTileOnTick(*twin);
        lanes.lastDraftedBrotherLane = twin->lane;
        twin->brother = tile;
        tile->brother = twin;
        displayingTiles.push_back(twin);
        pendingTiles.push_back(twin);
    }
}

double GameBoard::tileSpeedFor(const Song& song, double instrumentMultiplier, double fps) const {
    // Scaled by the row height in use, the whole-unit quarter of the screen, rather than by the
    // screen's proportion: a row of 341 units on a screen whose quarter is 341.33 must take the
    // song's tick all the same, or the notes drift early through the song.
    const double rowScale = geometry.tileHeight / (2.0 * TileGeometry::ORIGINAL_HALF_TILE_HEIGHT);
    // A lower frame rate gives a longer step, so the distance per second stays the same: with 400
    // from the song, a row scale of 1 and a multiplier of 1, a frame moves 5 units at 60 fps and
    // 10 at 30.
    return 2000.0 / song.getMillisecondsPerTickFast() * rowScale * (60.0 / fps) * instrumentMultiplier;
}

void GameBoard::restartPass() {
    bottomTick = -7;
    renderedTicks = 0;
    dy = 0;
    dyAtPlacement = dy;
}

// With bottomTick at -2 and rows of 340 units, a tile starting at tick 3 goes five rows, 1700
// units, above the bottom. If dy is 174 and dyAtPlacement 170, it is set 4 units lower.
void GameBoard::putTileOnTick(Tile& tile) const {
    // A row is placed during the frame that moved the tiles past a half-row step: it gets
    // that frame's movement beyond the step too, so every row stays on one grid and the notes
    // keep the song's rhythm instead of drifting by up to a frame's movement.
    tile.setY(TileGeometry::SCREEN_BOTTOM - (tile.data->startsAt - bottomTick) * geometry.tileHeight +
              (dy - dyAtPlacement));
}

double GameBoard::relaidY(double y) const {
    // Measured from the guideline, where the crossings are decided; an unchanged shape moves nothing.
    return moved_ ? guidelineAfter_ - (guidelineBefore_ - y) * ratio_ : y;
}

double GameBoard::relayout(const TileGeometry& next, double shiftRows, double guidelineY) {
    // The ratio has to be taken while geometry still holds the old rows. From 300 to 330 units it
    // is 1.1: a guideline 600 above the bottom moves to 660 above it, and a shiftRows of 0.5 adds
    // another 165.
    ratio_ = static_cast<double>(next.tileHeight) / geometry.tileHeight;
    moved_ = ratio_ != 1.0 || shiftRows != 0.0;
    guidelineBefore_ = guidelineY;
    guidelineAfter_ = TileGeometry::SCREEN_BOTTOM - (TileGeometry::SCREEN_BOTTOM - guidelineY) * ratio_ -
                      shiftRows * next.tileHeight;
    geometry = next;
    // dy and dyAtPlacement are distances in units, so they scale with the rows; bottomTick counts
    // rows and takes the shift as it is. Lowering it puts later rows higher by the same amount as
    // the ones moved below.
    dy *= ratio_;
    dyAtPlacement *= ratio_;
    bottomTick -= shiftRows;
    for (const auto& e : displayingTiles) {
        if (auto tile = asTile(e)) {
            tile->relayout(ratio_);
        }
        e->setY(relaidY(e->y()));
    }
    return relaidY(guidelineY);
}

} // namespace keyrush
