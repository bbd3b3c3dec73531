#include "game/play/StartTile.hpp"

namespace keyrush {

StartTile::StartTile(double tileHeight)
    : SpecialTile("keyrush.display.bmp.StartTile", "keyrush.display.bmp.TileHighlight", tileHeight) {
    addCentred("keyrush.display.bmp.StartLabel");
    // The label stays above the pressed highlight.
    setChildIndex(highlight, 1);
    stop();
}

} // namespace keyrush
