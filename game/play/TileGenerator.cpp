#include "game/play/TileGenerator.hpp"

#include "game/play/TileGeometry.hpp"

namespace keyrush {

TileGenerator::TileGenerator() {
    setMouseEnabled(false);
    setMouseChildren(false);
    bottom = addChild(std::make_shared<TileBottom>());
    top = addChild(std::make_shared<TileTop>());
    layout();
}

double TileGenerator::partY(int index) {
    return -index * (TileGeometry::HALF_TILE_HEIGHT - SPACING_FIX);
}

void TileGenerator::appendMiddle() {
    // Below the ends in drawing order, so the rounded ends stay on top of the overlaps.
    middle.push_back(addChildAt(std::make_shared<TileMiddle>(), 0));
    toggleLongVisibility(true);
    layout();
}

void TileGenerator::toggleLongVisibility(bool on) {
    bottom->setLong(on);
    top->setLong(on);
}

void TileGenerator::layout() {
    const int m = middleCount();
    bottom->setY(partY(0));
    bottom->setBodyOffset(0.0);
    for (int k = 0; k < m; ++k) {
        middle[static_cast<std::size_t>(k)]->setY(partY(k + 1));
        middle[static_cast<std::size_t>(k)]->setBodyOffset(0.0);
    }
    top->setY(partY(m + 1));
    top->setBodyOffset(SPACING_FIX + SPACING_FIX * m);
}

} // namespace keyrush
