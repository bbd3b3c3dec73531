#pragma once

#include "platform/core/PixelImage.hpp"

#include <cstdint>
#include <memory>
#include <string>

struct _RsvgHandle;

namespace platform {

// Pixels to draw for one picture, with its size in design units. A vector picture keeps its
// SVG document and rasterises it again only when the display scale changes; the version
// changes whenever the pixels do, so renderers know when to upload them again.
class Picture {
public:
    // Pixels shown at one pixel per design unit.
    explicit Picture(PixelImage pixels, double pixelsPerUnit = 1.0);
    // Parses an SVG file; throws std::runtime_error naming the file if it cannot be read.
    [[nodiscard]] static std::shared_ptr<Picture> fromSvgFile(const std::string& path);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    [[nodiscard]] double width() const { return width_; }
    [[nodiscard]] double height() const { return height_; }
    [[nodiscard]] const PixelImage& pixels() const { return pixels_; }
    [[nodiscard]] double pixelsPerUnit() const { return pixelsPerUnit_; }
    [[nodiscard]] std::uint64_t version() const { return version_; }
    [[nodiscard]] bool isVector() const { return svg_ != nullptr; }
    // How many times the SVG was rasterised.
    [[nodiscard]] int rasterizations() const { return rasterizations_; }

    // Rasterises a vector picture for the scale and edge smoothing if it is not already (no-op
    // for pixels). Without anti-aliasing every pixel is either fully covered or empty.
    void prepare(double displayScale, bool antialias = true);
    [[nodiscard]] bool antialiased() const { return antialias_; }
    // Replaces the pixels (labels redraw themselves into their picture).
    void replace(PixelImage pixels, double width, double height, double pixelsPerUnit);

private:
    Picture() = default;
    struct SvgDeleter {
        void operator()(_RsvgHandle* h) const;
    };

    std::unique_ptr<_RsvgHandle, SvgDeleter> svg_;
    PixelImage pixels_;
    double width_ = 0.0;
    double height_ = 0.0;
    double pixelsPerUnit_ = 0.0;
    bool antialias_ = true;
    std::uint64_t version_ = 0;
    int rasterizations_ = 0;
};

} // namespace platform
