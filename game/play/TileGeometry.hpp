#pragma once

namespace keyrush {

// The row sizes of one game: every tile of that game reaches them through its host, so a game
// built later at another size never changes the rows of one still on the stage.
struct TileGeometry {
    static constexpr int ORIGINAL_HALF_TILE_HEIGHT = 128;
    static constexpr double TILE_WIDTH = 192.0;
    static constexpr double SCREEN_BOTTOM = 1024.0;

    // A row is the whole-unit quarter of the visible height.
    [[nodiscard]] static TileGeometry forVisibleArea(double visibleHeight, double visibleTop) {
        TileGeometry g;
        g.tileHeight = static_cast<int>(visibleHeight / 4.0);
        g.halfTileHeight = g.tileHeight / 2;
        g.visibleTop = visibleTop;
        return g;
    }

    int tileHeight = 256;
    int halfTileHeight = 128;
    // The visible top of the screen (<= 0 on screens taller than 3:4).
    double visibleTop = 0.0;
    // How far beyond the visible area a tile's parts are still drawn (a few frames' movement).
    double heightTolerance = 0.0;
};

} // namespace keyrush
