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

double GameBoard::relaidY(double y) const {
    // Measured from the guideline, where the crossings are decided; an unchanged shape moves nothing.
    return moved_ ? guidelineAfter_ - (guidelineBefore_ - y) * ratio_ : y;
}

double GameBoard::relayout(const TileGeometry& next, double shiftRows, double guidelineY) {
    ratio_ = static_cast<double>(next.tileHeight) / geometry.tileHeight;
    moved_ = ratio_ != 1.0 || shiftRows != 0.0;
    guidelineBefore_ = guidelineY;
    guidelineAfter_ = TileGeometry::SCREEN_BOTTOM - (TileGeometry::SCREEN_BOTTOM - guidelineY) * ratio_ -
                      shiftRows * next.tileHeight;
    geometry = next;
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
