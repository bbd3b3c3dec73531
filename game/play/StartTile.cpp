#include "game/play/StartTile.hpp"

#include "game/play/TileGeometry.hpp"

namespace keyrush {

StartTile::StartTile()
    : SpecialTile("keyrush.display.bmp.StartTile", "keyrush.display.bmp.TileHighlight") {
    addCentred("keyrush.display.bmp.StartLabel", -TileGeometry::TILE_HEIGHT / 2.0);
    // The label stays above the pressed highlight.
    setChildIndex(highlight, 1);
    stop();
}

} // namespace keyrush
