/*
 * Draws a stage or a single object into an off-screen surface and returns the pixels as a picture.
 * The public functions choose the size, the alpha treatment and the matrix, then hand renderInto a
 * callback that does the drawing. Input without any area, or a failure to create the surface or
 * renderer, gives an empty picture.
 */
#include "platform/display/Snapshot.hpp"

#include "platform/display/ImageFile.hpp"
#include "platform/display/PictureLibrary.hpp"
#include "platform/display/Renderer.hpp"
#include "platform/display/SdlHandles.hpp"
#include "platform/display/Stage.hpp"

#include <cmath>

namespace platform {

namespace {

PixelImage renderInto(int w, int h, ImageFile::SurfaceAlpha alpha, const auto& drawWith) {
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!surface) {
        return {};
    }
    // Zero is fully transparent in ARGB8888, so whatever the callback leaves untouched stays
    // see-through.
    SDL_FillRect(surface.get(), nullptr, 0);
    RendererPtr sw(SDL_CreateSoftwareRenderer(surface.get()));
    if (!sw) {
        return {};
    }
    {
        // The block ends the Renderer's life while sw still exists and before the pixels are read.
        // Outside it, surface is declared before sw and therefore outlives it.
        Renderer renderer(sw.get());
        drawWith(renderer);
        SDL_RenderPresent(sw.get());
    }
    return ImageFile::fromSurface(surface.get(), alpha);
}

} // namespace

PixelImage Snapshot::ofStage(Stage& stage) {
    return renderInto(stage.pixelWidth(), stage.pixelHeight(), ImageFile::SurfaceAlpha::Opaque,
                      [&](Renderer& r) { r.render(stage); });
}

PixelImage Snapshot::ofObject(DisplayObject& object, double displayScale) {
    // Draw the object in its own space: undo its local transform at the root.
    const Rect b = object.localBounds();
    if (b.empty() || displayScale <= 0.0) {
        return {};
    }
    // Rounded up so that a partly covered last pixel is not cut off: a width of 20.3 at scale 2
    // gives 41 pixels. At least one pixel remains for tiny objects.
    const int w = std::max(1, static_cast<int>(std::ceil(b.width * displayScale)));
    const int h = std::max(1, static_cast<int>(std::ceil(b.height * displayScale)));
    // Read from right to left: the inverse cancels the object's own matrix, the translation moves
    // the corner of its bounds to 0,0, and the scaling turns units into pixels.
    const Affine toPixels = Affine::scaling(displayScale, displayScale) * Affine::translation(-b.x, -b.y) *
                            object.localMatrix().inverted();
    const StageQuality q = StageQuality::High;
    return renderInto(w, h, ImageFile::SurfaceAlpha::Premultiplied,
                      [&](Renderer& r) { r.draw(object, toPixels, displayScale, q); });
}

PixelImage Snapshot::draw(DisplayObject& object, int width, int height, const Affine& matrix,
                          std::optional<std::uint32_t> background, StageQuality quality,
                          double displayScale) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    if (displayScale <= 0.0) {
        displayScale = PictureLibrary::getInstance().displayScale();
    }
    const Affine toPixels = matrix * object.localMatrix().inverted();
    return renderInto(width, height,
                      background ? ImageFile::SurfaceAlpha::Opaque : ImageFile::SurfaceAlpha::Premultiplied,
                      [&](Renderer& r) {
                          if (background) {
                              r.clear(*background);
                          }
                          r.draw(object, toPixels, displayScale, quality);
                      });
}

} // namespace platform
