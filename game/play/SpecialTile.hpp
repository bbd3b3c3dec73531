#pragma once

#include "game/music/TileData.hpp"

#include "platform/display/Bitmap.hpp"
#include "platform/display/Clip.hpp"

#include <memory>
#include <string>

namespace keyrush {

// A tile without notes (the start tile, the coin tiles): one row tall, centred on x with its
// bottom edge at y. Look 1 on tall screens, look 2 otherwise; the highlight starts hidden.
class SpecialTile : public platform::Clip {
public:
    SpecialTile(const std::string& bodyName, const std::string& highlightName);

    [[nodiscard]] double getHeight() const;

    int lane = -1;
    TileData data{-1.0};
    bool isSpecial = true;
    bool hasBeenPressed = false;
    std::shared_ptr<platform::DisplayObject> highlight;

protected:
    // Adds a picture centred on the tile's body.
    std::shared_ptr<platform::Bitmap> addCentred(const std::string& name, double centreY);
};

} // namespace keyrush
