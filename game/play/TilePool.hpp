#pragma once

#include "framework/utils/Object.hpp"
#include "framework/utils/Singleton.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Container;
}

namespace keyrush {

class Tile;
class TileHost;
class TileSequenceController;

// Lends out tiles built before the game starts, a list per tile length, so that placing a
// row during play only borrows and returns.
class TilePool : public halcyon::Object, public halcyon::Singleton<TilePool> {
public:
    TilePool() = default;

    // Forgets the tiles of an earlier game and builds the tiles this sequence needs, added
    // invisible to `screen`.
    void init(TileHost& host, platform::Container& screen, const TileSequenceController& controller);
    [[nodiscard]] std::shared_ptr<Tile> borrowTile(double length);
    void lendTile(const std::shared_ptr<Tile>& tile);

    [[nodiscard]] static int tilesToBuild(double length);
    [[nodiscard]] std::size_t available(double length) const;
    [[nodiscard]] int builtFromScratch() const { return fromScratch_; }
    // Where the pool's warnings go (the debug output by default).
    std::function<void(const std::string&)> warn;

private:
    [[nodiscard]] std::shared_ptr<Tile> build(double length);
    static int key(double length);

    TileHost* host_ = nullptr;
    platform::Container* screen_ = nullptr;
    std::map<int, std::vector<std::shared_ptr<Tile>>> tiles_;
    int fromScratch_ = 0;
};

} // namespace keyrush
