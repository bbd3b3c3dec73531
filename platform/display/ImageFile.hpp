#pragma once

#include "platform/core/PixelImage.hpp"

#include <optional>
#include <string>

struct SDL_Surface;

namespace platform {

// Reading and writing pictures as files (PNG, JPEG) through SDL_image.
class ImageFile {
public:
    [[nodiscard]] static bool savePng(const PixelImage& image, const std::string& path);
    // quality 0..100
    [[nodiscard]] static bool saveJpeg(const PixelImage& image, const std::string& path, int quality);
    // Any format SDL_image reads; premultiplied on return.
    [[nodiscard]] static std::optional<PixelImage> load(const std::string& path);
    // How to read a surface's alpha: straight, already premultiplied (what SDL's blending leaves
    // on a clear surface), or ignored (a window's picture is opaque).
    enum class SurfaceAlpha { Straight, Premultiplied, Opaque };
    // Copies a surface's pixels (any format) as premultiplied RGBA.
    [[nodiscard]] static PixelImage fromSurface(SDL_Surface* surface,
                                                SurfaceAlpha alpha = SurfaceAlpha::Straight);
};

} // namespace platform
