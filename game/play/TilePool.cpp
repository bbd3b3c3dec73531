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

void TilePool::init(TileHost& host, platform::Container& screen, const TileSequenceController& controller) {
    host_ = &host;
    screen_ = &screen;
    tiles_.clear();
    fromScratch_ = 0;
    for (double length : controller.getCacheInfo()) {
        auto& list = tiles_[key(length)];
        for (int i = 0; i < tilesToBuild(length); ++i) {
            list.push_back(build(length));
        }
    }
}

std::shared_ptr<Tile> TilePool::build(double length) {
    auto tile = std::make_shared<Tile>(*host_);
    tile->init();
    tile->initWithLength(length);
    screen_->addChild(tile);
    tile->setVisible(false);
    return tile;
}

std::shared_ptr<Tile> TilePool::borrowTile(double length) {
    auto& list = tiles_[key(length)];
    std::shared_ptr<Tile> tile;
    if (!list.empty()) {
        tile = list.front();
        list.erase(list.begin());
        tile->reset();
    } else {
        tile = build(length);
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
    auto& list = tiles_[key(tile->length())];
    list.insert(list.begin(), tile);
    tile->setVisible(false);
}

std::size_t TilePool::available(double length) const {
    const auto it = tiles_.find(key(length));
    return it == tiles_.end() ? 0 : it->second.size();
}

} // namespace keyrush
