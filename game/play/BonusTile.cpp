/*
 * Builds a coin tile as a special tile with a coin picture centred on it, and undoes a tap so the
 * tile can fall again.
 */
#include "game/play/BonusTile.hpp"

namespace keyrush {

BonusTile::BonusTile(double tileHeight)
    : SpecialTile("keyrush.display.bmp.BonusTile", "keyrush.display.bmp.BonusTileHighlight", tileHeight) {
    addCentred("keyrush.display.bmp.BonusCoin");
}

void BonusTile::reset() {
    highlight->setVisible(false);
    setAlpha(1.0);
    hasBeenPressed = false;
}

} // namespace keyrush
