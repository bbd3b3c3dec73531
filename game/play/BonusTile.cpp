#include "game/play/BonusTile.hpp"

#include "game/play/TileGeometry.hpp"

namespace keyrush {

BonusTile::BonusTile()
    : SpecialTile("keyrush.display.bmp.BonusTile", "keyrush.display.bmp.BonusTileHighlight") {
    addCentred("keyrush.display.bmp.BonusCoin", -TileGeometry::TILE_HEIGHT / 2.0);
}

void BonusTile::reset() {
    highlight->setVisible(false);
    setAlpha(1.0);
    hasBeenPressed = false;
}

} // namespace keyrush
