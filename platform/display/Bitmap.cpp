/*
 * Holds one shared Picture, looked up in a library by name or built from pixels, and prepares it
 * for the display scale whenever it is asked for. The constructors lead into two that set picture_
 * and turn the pointer off. A null picture is carried along and gives default bounds.
 */
#include "platform/display/Bitmap.hpp"

#include "platform/display/PictureLibrary.hpp"

namespace platform {

Bitmap::Bitmap(const std::string& linkageName)
    : Bitmap(PictureLibrary::getInstance(), linkageName) {}

Bitmap::Bitmap(PictureLibrary& library, const std::string& linkageName)
    : linkageName_(linkageName)
    , picture_(library.picture(linkageName)) {
    setMouseEnabled(false);
}

Bitmap::Bitmap(PixelImage pixels)
    : Bitmap(std::make_shared<Picture>(std::move(pixels))) {}

Bitmap::Bitmap(std::shared_ptr<Picture> picture)
    : picture_(std::move(picture)) {
    setMouseEnabled(false);
}

const std::shared_ptr<Picture>& Bitmap::picture(double displayScale, StageQuality /*quality*/) {
    // Vector art is always rasterised smooth, once per display scale; the quality setting
    // only chooses how textures are filtered when drawn.
    if (picture_) {
        picture_->prepare(displayScale, true);
    }
    return picture_;
}

Rect Bitmap::contentBounds() const {
    if (!picture_) {
        return {};
    }
    return {0.0, 0.0, picture_->width(), picture_->height()};
}

std::shared_ptr<Bitmap> Bitmap::centredOnOrigin(const std::string& linkageName) {
    auto bitmap = std::make_shared<Bitmap>(linkageName);
    const auto bounds = bitmap->contentBounds();
    // Content starts at the bitmap's own origin, so a 40 by 20 picture is placed at (-20, -10).
    bitmap->setPosition(-bounds.width / 2.0, -bounds.height / 2.0);
    return bitmap;
}

} // namespace platform
