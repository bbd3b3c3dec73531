/*
 * Owns an ARGB32 Cairo surface and the context that draws on it, and copies the drawing out as
 * RGBA bytes. Callers draw through the context first and convert afterwards; the copy only reads
 * the surface.
 */
#include "platform/display/CairoImage.hpp"

#include <cairo.h>
#include <cstdint>
#include <cstring>

namespace platform {

void CairoImage::SurfaceDeleter::operator()(cairo_surface_t* s) const {
    cairo_surface_destroy(s);
}
void CairoImage::ContextDeleter::operator()(cairo_t* c) const {
    cairo_destroy(c);
}

// Members are initialised in declaration order, so the surface exists before the context made from
// it, and the context is destroyed first.
CairoImage::CairoImage(int width, int height)
    : width_(width)
    , height_(height)
    , surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height))
    , context_(cairo_create(surface_.get())) {}

PixelImage CairoImage::toPixelImage() const {
    // Cairo may hold back drawing, so the flush must come before the bytes are read.
    cairo_surface_flush(surface_.get());
    PixelImage out;
    out.width = width_;
    out.height = height_;
    out.rgba.resize(out.stride() * static_cast<std::size_t>(height_));
    const unsigned char* data = cairo_image_surface_get_data(surface_.get());
    const int stride = cairo_image_surface_get_stride(surface_.get());
    if (data == nullptr) {
        return out;
    }
    for (int y = 0; y < height_; ++y) {
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint8_t* dst = out.rgba.data() + static_cast<std::size_t>(y) * out.stride();
        for (int x = 0; x < width_; ++x) {
            std::uint32_t argb = 0;
            // Read as a native word, so the shifts hold on either byte order: 0x80402010 becomes
            // the bytes 40 20 10 80.
            std::memcpy(&argb, row + x * 4, 4);
            dst[x * 4 + 0] = static_cast<std::uint8_t>(argb >> 16);
            dst[x * 4 + 1] = static_cast<std::uint8_t>(argb >> 8);
            dst[x * 4 + 2] = static_cast<std::uint8_t>(argb);
            dst[x * 4 + 3] = static_cast<std::uint8_t>(argb >> 24);
        }
    }
    return out;
}

} // namespace platform
