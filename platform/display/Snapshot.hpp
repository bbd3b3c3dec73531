#pragma once

#include "platform/core/PixelImage.hpp"

namespace platform {

class DisplayObject;
class Stage;

// Renders display objects into pictures with the software renderer, whatever renders the window.
class Snapshot {
public:
    // The whole stage at its window size, background included.
    [[nodiscard]] static PixelImage ofStage(Stage& stage);
    // One object and its children over a transparent background, at the display scale, cropped
    // to its bounds (its own transform excluded).
    [[nodiscard]] static PixelImage ofObject(DisplayObject& object, double displayScale);
};

} // namespace platform
