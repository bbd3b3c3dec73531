/*
 * Keeps hidden, ready-made tiles in lists by length and hands them out during play. init fills the
 * lists for one screen, borrowTile takes a tile out and shows it, and lendTile hides it and puts
 * it back. The screen is held weakly, and the waiting tiles are dropped once it is found gone.
 */
#include "game/play/TilePool.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "game/music/TileSequenceController.hpp"
#include "game/play/Tile.hpp"

#include <cmath>
#include <iostream>
#include <sstream>

HALCYON_REGISTER_CLASS(keyrush::TilePool, "keyrush.controllers::TilePool")

namespace keyrush {

int TilePool::key(double length) {
    // Whole half rows make an exact map key where doubles might differ slightly: length 1.5 gives
    // 3.
    return static_cast<int>(std::lround(length * 2.0));
}

int TilePool::tilesToBuild(double length) {
    switch (key(length)) {
    case 2:
        return 14;
    case 3:
        return 6;
    case 4:
        return 4;
    case 5:
    case 6:
    case 7:
    case 8:
        return 3;
    default:
        return 2;
    }
}

void TilePool::init(const std::shared_ptr<Screen>& screen, const TileSequenceController& controller) {
    screen_ = screen;
    tiles_.clear();
    fromScratch_ = 0;
    for (double length : controller.getCacheInfo()) {
        auto& list = tiles_[key(length)];
        for (int i = 0; i < tilesToBuild(length); ++i) {
            list.push_back(build(length));
        }
    }
}

TilePool::Screen* TilePool::liveScreen() {
    auto screen = screen_.lock();
    if (!screen) {
        // The tiles play on a screen that is gone: none of them may be used again.
        tiles_.clear();
    }
    // The bare pointer does not keep the screen alive, so use it at once and do not store it.
    return screen.get();
}

std::shared_ptr<Tile> TilePool::build(double length) {
    auto* screen = liveScreen();
    if (screen == nullptr) {
        return nullptr;
    }
    auto tile = std::make_shared<Tile>(screen->host);
    tile->init();
    tile->initWithLength(length);
    screen->container.addChild(tile);
    tile->setVisible(false);
    return tile;
}

std::shared_ptr<Tile> TilePool::borrowTile(double length) {
    // Checked before the list is fetched, because the check may clear the map and leave a
    // reference to the list dangling.
    if (liveScreen() == nullptr) {
        return nullptr;
    }
    auto& list = tiles_[key(length)];
    std::shared_ptr<Tile> tile;
    if (!list.empty()) {
        tile = list.front();
        list.erase(list.begin());
        // State from the last use is cleared on borrowing, not on return.
        tile->reset();
    } else {
        tile = build(length);
        if (!tile) {
            return nullptr;
        }
        ++fromScratch_;
        std::ostringstream line;
        line << "[WARNING] [TilePool] Creating tile from scratch: " << length;
        if (warn) {
            warn(line.str());
        }
    }
    tile->setVisible(true);
    return tile;
}

void TilePool::lendTile(const std::shared_ptr<Tile>& tile) {
    if (!tile) {
        return;
    }
    // The list is chosen by the tile's present length. Lend a tile once per borrowing, as
    // duplicates are not looked for.
    auto& list = tiles_[key(tile->length())];
    list.insert(list.begin(), tile);
    tile->setVisible(false);
}

void TilePool::relayout(double ratio) {
    if (liveScreen() == nullptr) {
        return;
    }
    for (auto& [length, list] : tiles_) {
        for (const auto& tile : list) {
            tile->relayout(ratio);
        }
    }
}

std::size_t TilePool::available(double length) const {
    // Looks up with find, so that asking about an unknown length adds no empty list.
    const auto it = tiles_.find(key(length));
    return it == tiles_.end() ? 0 : it->second.size();
}

} // namespace keyrush
