/*
 * Holds one picture's pixels together with its size in units, either handed in ready-made or
 * rasterised from an SVG document. For an SVG, fromSvgFile() settles the size and keeps the
 * document, leaving the pixels empty until prepare() draws them for a given scale. Each
 * rasterisation or replace() raises the version by one.
 */
#include "platform/display/Picture.hpp"

#include "platform/display/CairoImage.hpp"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <librsvg/rsvg.h>
#include <stdexcept>

namespace platform {

void Picture::SvgDeleter::operator()(_RsvgHandle* h) const {
    g_object_unref(h);
}

// Units are pixels over density: 200 pixels at 2 per unit measure 100 units. pixelsPerUnit must
// not be zero, since it divides.
Picture::Picture(PixelImage pixels, double pixelsPerUnit)
    : pixels_(std::move(pixels))
    , width_(pixels_.width / pixelsPerUnit)
    , height_(pixels_.height / pixelsPerUnit)
    , pixelsPerUnit_(pixelsPerUnit)
    , version_(1) {}

Picture::~Picture() = default;

std::shared_ptr<Picture> Picture::fromSvgFile(const std::string& path) {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &error);
    if (handle == nullptr) {
        std::string why = error != nullptr ? error->message : "unknown error";
        if (error != nullptr) {
            g_error_free(error);
        }
        throw std::runtime_error("cannot read picture " + path + ": " + why);
    }
    std::shared_ptr<Picture> p(new Picture());
    p->svg_.reset(handle);
    gdouble w = 0.0;
    gdouble h = 0.0;
    // Sizes such as percentages have no pixel value by themselves; the document's logical geometry
    // then stands in for them.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
        RsvgRectangle ink{};
        RsvgRectangle logical{};
        rsvg_handle_get_geometry_for_layer(handle, nullptr, nullptr, &ink, &logical, nullptr);
        w = logical.width;
        h = logical.height;
    }
    p->width_ = w;
    p->height_ = h;
    return p;
}

void Picture::prepare(double displayScale, bool antialias) {
    // An SVG starts with pixelsPerUnit_ at 0, so the first positive scale gets past this test.
    if (!svg_ || displayScale <= 0.0 || (displayScale == pixelsPerUnit_ && antialias == antialias_)) {
        return;
    }
    // The small subtraction absorbs floating-point excess: 100 units at 1.1 give
    // 110.00000000000001, which would otherwise round up to 111.
    const int pw = std::max(1, static_cast<int>(std::ceil(width_ * displayScale - 1e-6)));
    const int ph = std::max(1, static_cast<int>(std::ceil(height_ * displayScale - 1e-6)));
    CairoImage image(pw, ph);
    const RsvgRectangle viewport{0.0, 0.0, width_ * displayScale, height_ * displayScale};
    GError* error = nullptr;
    rsvg_handle_render_document(svg_.get(), image.context(), &viewport, &error);
    if (error != nullptr) {
        g_error_free(error); // a broken drawing shows what could be drawn
    }
    pixels_ = image.toPixelImage();
    if (!antialias) {
        // librsvg smooths edges whatever the context says, so hard edges are made here: a pixel
        // at least half covered becomes opaque in its own colour, the rest empty.
        auto& px = pixels_.rgba;
        // Colours are divided by alpha to undo premultiplication: 100 at alpha 200 becomes (25500
        // + 100) / 200 = 128.
        for (std::size_t i = 0; i < px.size(); i += 4) {
            const unsigned a = px[i + 3];
            for (std::size_t k = 0; k < 3; ++k) {
                px[i + k] =
                    a < 128 ? 0 : static_cast<std::uint8_t>(std::min(255u, (px[i + k] * 255u + a / 2) / a));
            }
            px[i + 3] = a < 128 ? 0 : 255;
        }
    }
    pixelsPerUnit_ = displayScale;
    antialias_ = antialias;
    ++version_;
    ++rasterizations_;
}

void Picture::replace(PixelImage pixels, double width, double height, double pixelsPerUnit) {
    pixels_ = std::move(pixels);
    width_ = width;
    height_ = height;
    pixelsPerUnit_ = pixelsPerUnit;
    ++version_;
}

} // namespace platform
