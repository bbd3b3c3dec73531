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
    // The game screen the tiles are made for: the host they play on and the container they
    // are added to (the same screen). The screen owns it; the pool only refers to it.
    struct Screen {
        TileHost& host;
        platform::Container& container;
    };

    TilePool() = default;

    // Forgets the tiles of an earlier game and builds the tiles this sequence needs, added
    // invisible to the screen.
    void init(const std::shared_ptr<Screen>& screen, const TileSequenceController& controller);
    // None once the screen is gone (its tiles are forgotten then).
    [[nodiscard]] std::shared_ptr<Tile> borrowTile(double length);
    void lendTile(const std::shared_ptr<Tile>& tile);
    // The tiles waiting in the pool laid out for the screen's new row height (`ratio` new over old).
    void relayout(double ratio);

    [[nodiscard]] static int tilesToBuild(double length);
    [[nodiscard]] std::size_t available(double length) const;
    [[nodiscard]] int builtFromScratch() const { return fromScratch_; }
    // Where the pool's warnings go (the debug output by default).
    std::function<void(const std::string&)> warn;

private:
    [[nodiscard]] std::shared_ptr<Tile> build(double length);
    static int key(double length);

    // Whether the screen is still there; forgets the tiles when it is not.
    [[nodiscard]] Screen* liveScreen();

    std::weak_ptr<Screen> screen_;
    std::map<int, std::vector<std::shared_ptr<Tile>>> tiles_;
    int fromScratch_ = 0;
};

} // namespace keyrush
