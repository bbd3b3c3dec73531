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
    // tileHeight: the row height of the game the tile belongs to.
    SpecialTile(const std::string& bodyName, const std::string& highlightName, double tileHeight);

    [[nodiscard]] double getHeight() const { return tileHeight_; }
    // Stretches the tile to the game's new row height.
    void relayout(double tileHeight);

    int lane = -1;
    TileData data{-1.0};
    bool isSpecial = true;
    bool hasBeenPressed = false;
    std::shared_ptr<platform::DisplayObject> highlight;

protected:
    // Adds a picture centred on the tile's body.
    std::shared_ptr<platform::Bitmap> addCentred(const std::string& name);

private:
    void stretch(platform::Bitmap& bitmap) const;
    void centre(platform::Bitmap& bitmap) const;

    double tileHeight_;
    std::shared_ptr<platform::Bitmap> body_;
    std::shared_ptr<platform::Bitmap> highlightPicture_;
    std::shared_ptr<platform::Bitmap> label_;
};

} // namespace keyrush
