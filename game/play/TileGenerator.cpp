/*
 * Stacks the parts upward from y = 0 and lays the whole stack out again after a middle part is
 * appended or the half-row height changes.
 */
#include "game/play/TileGenerator.hpp"

#include "game/play/TileGeometry.hpp"

namespace keyrush {

TileGenerator::TileGenerator(double half)
    : half_(half) {
    setMouseEnabled(false);
    setMouseChildren(false);
    bottom = addChild(std::make_shared<TileBottom>());
    top = addChild(std::make_shared<TileTop>());
    layout(half_);
}

double TileGenerator::partY(int index, double half) {
    // With half 128, part 1 lies at -126 and part 2 at -252, so neighbours overlap by 2.
    return -index * (half - SPACING_FIX);
}

void TileGenerator::appendMiddle() {
    // Below the ends in drawing order, so the rounded ends stay on top of the overlaps.
    middle.push_back(addChildAt(std::make_shared<TileMiddle>(), 0));
    toggleLongVisibility(true);
    layout(half_);
}

void TileGenerator::toggleLongVisibility(bool on) {
    bottom->setLong(on);
    top->setLong(on);
}

void TileGenerator::layout(double half) {
    half_ = half;
    const int m = middleCount();
    bottom->setY(partY(0, half));
    bottom->setBodyOffset(0.0, half);
    for (int k = 0; k < m; ++k) {
        middle[static_cast<std::size_t>(k)]->setY(partY(k + 1, half));
        middle[static_cast<std::size_t>(k)]->setBodyOffset(0.0, half);
    }
    top->setY(partY(m + 1, half));
    // The m + 1 joints shorten the stack by 2 each; raising the top picture by that sum puts its
    // edge at exactly -(m + 2) * half.
    top->setBodyOffset(SPACING_FIX + SPACING_FIX * m, half);
}

} // namespace keyrush
