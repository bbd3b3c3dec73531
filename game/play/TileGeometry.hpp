#pragma once

namespace keyrush {

// The row sizes of the game screen, shared by the screen and every tile. The game screen
// sets them from the visible height each time one is built.
struct TileGeometry {
    static inline int TILE_HEIGHT = 256;
    static inline int HALF_TILE_HEIGHT = 128;
    static constexpr int ORIGINAL_HALF_TILE_HEIGHT = 128;
    static constexpr double TILE_WIDTH = 192.0;
    static constexpr double SCREEN_BOTTOM = 1024.0;
};

} // namespace keyrush
