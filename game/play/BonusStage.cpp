/*
 * Runs a falling column of bonus tiles from a small set that is reused. Tiles wait hidden after
 * prepare, setOut stacks them upwards, and step moves them and recycles the lowest until enough
 * have been put out. The front of bonusTiles is the lowest tile, an order the recycling relies on.
 */
#include "game/play/BonusStage.hpp"

#include "game/play/BonusTile.hpp"
#include "game/play/PianoScreen.hpp"

namespace keyrush {

std::shared_ptr<BonusTile> BonusStage::make(double tileHeight) {
    auto bonus = std::make_shared<BonusTile>(tileHeight);
    screen_.addChild(bonus);
    return bonus;
}

void BonusStage::prepare(double tileHeight) {
    for (int i = 0; i < PianoScreen::BONUS_TILES_AT_A_TIME; ++i) {
        auto bonus = make(tileHeight);
        bonus->setVisible(false);
        screen_.moveBelowInterface(bonus);
        bonusTiles.push_back(bonus);
    }
}

void BonusStage::place(const std::shared_ptr<BonusTile>& tile, double bottomY) {
    tile->reset();
    tile->setVisible(true);
    tile->setY(bottomY);
    screen_.putTileOnLane(*tile, screen_.getRandomLane());
    screen_.moveBelowInterface(tile);
}

void BonusStage::setOut() {
    if (bonusTiles.empty()) {
        bonusTiles.swap(spareBonusTiles);
    }
    if (bonusTiles.empty()) {
        for (int i = 0; i < PianoScreen::BONUS_TILES_AT_A_TIME; ++i) {
            bonusTiles.push_back(make(screen_.geometry().tileHeight));
        }
    }
    const double top = screen_.geometry().visibleTop;
    for (std::size_t i = 0; i < bonusTiles.size(); ++i) {
        // Each tile sits one height above the one before: with top 0 and height 200, they start at
        // 0, -200 and -400.
        place(bonusTiles[i], top - static_cast<double>(i) * bonusTiles[i]->getHeight());
    }
    // Counts placements, not objects, so a recycled tile counts again in step.
    amountOfBonusTiles = static_cast<int>(bonusTiles.size());
}

bool BonusStage::step(double movement) {
    for (const auto& bonus : bonusTiles) {
        bonus->setY(bonus->y() + movement);
    }
    if (!bonusTiles.empty()) {
        // A copy of the pointer keeps the tile alive through the erase below.
        auto first = bonusTiles.front();
        if (first->y() > TileGeometry::SCREEN_BOTTOM + first->getHeight()) {
            bonusTiles.erase(bonusTiles.begin());
            if (amountOfBonusTiles < PianoScreen::AMOUNT_OF_BONUS_TILES) {
                // Measured from the last tile after this frame's movement, so the column keeps its
                // spacing; with no tile left it restarts at the visible top.
                const double top = bonusTiles.empty() ? screen_.geometry().visibleTop
                                                      : bonusTiles.back()->y() - first->getHeight();
                place(first, top);
                ++amountOfBonusTiles;
                bonusTiles.push_back(first);
            } else {
                first->setVisible(false);
                spareBonusTiles.push_back(first);
            }
        }
    }
    return bonusTiles.empty();
}

bool BonusStage::press(const std::shared_ptr<BonusTile>& tile) {
    // A second press returns false, so the caller can tell it from the first.
    if (!tile || tile->hasBeenPressed) {
        return false;
    }
    tile->hasBeenPressed = true;
    tile->highlight->setVisible(true);
    tile->setAlpha(0.8);
    return true;
}

void BonusStage::relayout(double tileHeight, const std::function<double(double)>& moveY) {
    // Spare tiles are resized too, since setOut may bring them back.
    for (auto* list : {&bonusTiles, &spareBonusTiles}) {
        for (const auto& tile : *list) {
            tile->relayout(tileHeight);
            tile->setY(moveY(tile->y()));
        }
    }
}

} // namespace keyrush
