#pragma once

#include "platform/core/PixelImage.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Picture.hpp"

#include <memory>
#include <string>

namespace platform {

class PictureLibrary;

// A picture on the display: library art by linkage name, or pixels. Like a picture in the
// hand, it does not take the pointer itself (mouseEnabled starts false), so the element that
// holds it becomes the target.
class Bitmap : public DisplayObject {
public:
    // Library art from the process's picture library.
    explicit Bitmap(const std::string& linkageName);
    Bitmap(PictureLibrary& library, const std::string& linkageName);
    // Pixels at one pixel per design unit.
    explicit Bitmap(PixelImage pixels);
    explicit Bitmap(std::shared_ptr<Picture> picture);
    // Library art placed with its centre on its parent's origin (art turned or scaled about it).
    [[nodiscard]] static std::shared_ptr<Bitmap> centredOnOrigin(const std::string& linkageName);

    [[nodiscard]] const std::string& linkageName() const { return linkageName_; }
    [[nodiscard]] bool smoothing() const override { return smoothing_; }
    void setSmoothing(bool v) { smoothing_ = v; }

    [[nodiscard]] const std::shared_ptr<Picture>& pictureData() const { return picture_; }
    [[nodiscard]] const std::shared_ptr<Picture>& picture(double displayScale, StageQuality quality) override;
    [[nodiscard]] Rect contentBounds() const override;

private:
    std::string linkageName_;
    std::shared_ptr<Picture> picture_;
    bool smoothing_ = true;
};

} // namespace platform
