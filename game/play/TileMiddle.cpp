/*
 * Supplies one picture and no long name, so setLong changes nothing here.
 */
#include "game/play/TileMiddle.hpp"

namespace keyrush {

TileMiddle::TileMiddle()
    : TilePart("keyrush.display.bmp.TileMiddle", "", false) {}

} // namespace keyrush
