#include "game/display/screens/play/GameBoard.hpp"

#include "game/display/tiles/Tile.hpp"

namespace keyrush {

std::shared_ptr<Tile> GameBoard::asTile(const std::shared_ptr<platform::DisplayObject>& e) {
    return std::dynamic_pointer_cast<Tile>(e);
}

double GameBoard::elementHeight(const std::shared_ptr<platform::DisplayObject>& e) const {
    if (auto tile = asTile(e)) {
        const double base = tile->hasBeenPressed ? 2.0 * geometry.tileHeight : geometry.tileHeight;
        return base + tile->middleCount() * geometry.halfTileHeight;
    }
    return geometry.tileHeight;
}

bool GameBoard::isScreenFilled() const {
    if (displayingTiles.empty()) {
        return false;
    }
    auto last = asTile(displayingTiles.back());
    if (!last) {
        return false;
    }
    return last->y() - last->getHeight() < geometry.visibleTop - geometry.halfTileHeight;
}

void GameBoard::putTileOnTick(Tile& tile) const {
    // A row is placed during the frame that moved the tiles past a half-row step: it gets
    // that frame's movement beyond the step too, so every row stays on one grid and the notes
    // keep the song's rhythm instead of drifting by up to a frame's movement.
    tile.setY(TileGeometry::SCREEN_BOTTOM - (tile.data->startsAt - bottomTick) * geometry.tileHeight +
              (dy - dyAtPlacement));
}

double GameBoard::relaidY(double y, double ratio, double shiftRows) const {
    return TileGeometry::SCREEN_BOTTOM - (TileGeometry::SCREEN_BOTTOM - y) * ratio -
           shiftRows * geometry.tileHeight;
}

void GameBoard::relayout(const TileGeometry& next, double shiftRows) {
    const double ratio = static_cast<double>(next.tileHeight) / geometry.tileHeight;
    geometry = next;
    dy *= ratio;
    dyAtPlacement *= ratio;
    bottomTick -= shiftRows;
    for (const auto& e : displayingTiles) {
        if (auto tile = asTile(e); tile && tile->data != nullptr) {
            tile->relayout(ratio);
            putTileOnTick(*tile);
        } else {
            e->setY(relaidY(e->y(), ratio, shiftRows));
        }
    }
}

} // namespace keyrush
