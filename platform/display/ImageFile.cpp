/*
 * Converts between SDL surfaces and PixelImage, whose colours are premultiplied by alpha, and
 * reads and writes image files through SDL_image. Saving divides the alpha out again in
 * toSurface(), while fromSurface() multiplies it in for straight-alpha surfaces. Failures to save
 * or load are returned as false or an empty optional.
 */
#include "platform/display/ImageFile.hpp"

#include "platform/display/SdlHandles.hpp"

#include <SDL_image.h>
#include <algorithm>

namespace platform {

namespace {

// Straight-alpha RGBA surface of a premultiplied image.
SurfacePtr toSurface(const PixelImage& image) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!s) {
        return s;
    }
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.rgba.data() + static_cast<std::size_t>(y) * image.stride();
        // Surface rows are stepped by pitch, which may be larger than four bytes per pixel times
        // the width.
        auto* dst = static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
        for (int x = 0; x < image.width; ++x) {
            const unsigned a = src[x * 4 + 3];
            for (int k = 0; k < 3; ++k) {
                // Adding a / 2 rounds to nearest: colour 64 at alpha 128 becomes 16384 / 128 =
                // 128. Alpha 0 would divide by zero, and the cap catches a colour above its alpha,
                // such as 200 at 100, which would give 510.
                dst[x * 4 + k] =
                    a == 0 ? 0
                           : static_cast<std::uint8_t>(std::min(255u, (src[x * 4 + k] * 255u + a / 2) / a));
            }
            dst[x * 4 + 3] = static_cast<std::uint8_t>(a);
        }
    }
    return s;
}

} // namespace

bool ImageFile::savePng(const PixelImage& image, const std::string& path) {
    if (image.empty()) {
        return false;
    }
    SurfacePtr s = toSurface(image);
    return s && IMG_SavePNG(s.get(), path.c_str()) == 0;
}

bool ImageFile::saveJpeg(const PixelImage& image, const std::string& path, int quality) {
    if (image.empty()) {
        return false;
    }
    SurfacePtr s = toSurface(image);
    return s && IMG_SaveJPG(s.get(), path.c_str(), std::clamp(quality, 0, 100)) == 0;
}

PixelImage ImageFile::fromSurface(SDL_Surface* surface, SurfaceAlpha alpha) {
    PixelImage out;
    if (surface == nullptr) {
        return out;
    }
    out.width = surface->w;
    out.height = surface->h;
    out.rgba.resize(out.stride() * static_cast<std::size_t>(out.height));
    // RGBA32 means the byte order R, G, B, A on any machine, so the loop below finds alpha at
    // offset 3.
    SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                      SDL_PIXELFORMAT_RGBA32, out.rgba.data(), static_cast<int>(out.stride()));
    for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
        if (alpha == SurfaceAlpha::Opaque) {
            out.rgba[i + 3] = 255;
            continue;
        }
        const unsigned a = out.rgba[i + 3];
        if (alpha == SurfaceAlpha::Straight && a != 255) {
            for (std::size_t k = 0; k < 3; ++k) {
                // Colour 200 at alpha 128 becomes 25727 / 255 = 100; alpha 255 is skipped because
                // it would change nothing.
                out.rgba[i + k] = static_cast<std::uint8_t>((out.rgba[i + k] * a + 127) / 255);
            }
        }
    }
    return out;
}

std::optional<PixelImage> ImageFile::load(const std::string& path) {
    SurfacePtr s(IMG_Load(path.c_str()));
    if (!s) {
        return std::nullopt;
    }
    return fromSurface(s.get());
}

} // namespace platform
