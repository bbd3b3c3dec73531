#pragma once

#include "game/play/TileBody.hpp"

#include "platform/display/Bitmap.hpp"
#include "platform/display/Container.hpp"

#include <memory>
#include <string>

namespace keyrush {

// A tile part drawing with a normal and a long look (the long look of the bottom part also
// carries the music-note icon).
class TilePart : public platform::Container {
public:
    TilePart(const std::string& normalName, const std::string& longName, bool withMusicIcon);
    void setLong(bool on);
    [[nodiscard]] bool isLongLook() const { return long_; }
    // Half a row tall, its picture's top raised by n units (the top part reaches the tile's
    // top edge).
    void setBodyOffset(double n, double half);

private:
    std::shared_ptr<TileBody> normal_;
    std::shared_ptr<TileBody> long_look_;
    std::shared_ptr<platform::Bitmap> music_;
    bool long_ = false;
    double offset_ = 0.0;
};

} // namespace keyrush
