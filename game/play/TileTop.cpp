/*
 * Names the top part's two pictures; it has no icon.
 */
#include "game/play/TileTop.hpp"

namespace keyrush {

TileTop::TileTop()
    : TilePart("keyrush.display.bmp.TileTop", "keyrush.display.bmp.TileTopLong", false) {}

} // namespace keyrush
