/*
 * Names the bottom part's two pictures and asks for the music icon.
 */
#include "game/play/TileBottom.hpp"

namespace keyrush {

TileBottom::TileBottom()
    : TilePart("keyrush.display.bmp.TileBottom", "keyrush.display.bmp.TileBottomLong", true) {}

} // namespace keyrush
