#pragma once

#include "platform/core/PixelImage.hpp"
#include "platform/display/Affine.hpp"
#include "platform/display/StageQuality.hpp"

#include <cstdint>
#include <optional>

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
    // A picture of width x height pixels, filled with the background colour (0xRRGGBB; none:
    // transparent), with the object and its children drawn through `matrix` (object space to
    // pixels; the object's own transform is left out). Pictures keep the rasters of the display
    // scale (0: the picture library's current one), so a snapshot rasterises nothing again.
    [[nodiscard]] static PixelImage draw(DisplayObject& object, int width, int height, const Affine& matrix,
                                         std::optional<std::uint32_t> background,
                                         StageQuality quality = StageQuality::High,
                                         double displayScale = 0.0);
};

} // namespace platform
