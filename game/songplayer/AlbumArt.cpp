/*
 * Draws an album picture as a disc resampled for its current on-screen scale, and keeps the result
 * until the source, its version or the scale changes. picture() compares the source's version and
 * the scale with those of the last resampling, and goes through Cairo only when one differs.
 * Pixels that arrive late in the same source are therefore picked up by the next call.
 */
#include "game/songplayer/AlbumArt.hpp"

#include "platform/display/CairoImage.hpp"
#include "platform/display/Picture.hpp"

#include <cairo.h>
#include <cmath>
#include <cstring>

namespace keyrush {

namespace {
// Premultiplied RGBA bytes as a Cairo surface (premultiplied native-endian ARGB).
cairo_surface_t* surfaceOf(const platform::PixelImage& image, std::vector<std::uint32_t>& storage) {
    // The surface made below uses this buffer without copying it, so storage must outlive the
    // surface and must not be resized meanwhile.
    storage.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    for (std::size_t i = 0; i < storage.size(); ++i) {
        const std::uint8_t* p = &image.rgba[i * 4];
        // Bytes 0x10, 0x20, 0x30 with alpha 0xFF become 0xFF102030.
        storage[i] = (static_cast<std::uint32_t>(p[3]) << 24U) | (static_cast<std::uint32_t>(p[0]) << 16U) |
                     (static_cast<std::uint32_t>(p[1]) << 8U) | p[2];
    }
    return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(storage.data()),
                                               CAIRO_FORMAT_ARGB32, image.width, image.height,
                                               image.width * 4);
}
} // namespace

AlbumArt::AlbumArt(std::shared_ptr<platform::Picture> source)
    : source_(std::move(source)) {
    setMouseEnabled(false);
}

void AlbumArt::setSource(std::shared_ptr<platform::Picture> source) {
    if (source != source_) {
        source_ = std::move(source);
        // Without this, a new source with the same version number as the old one would pass as
        // fresh.
        shown_.reset();
        sourceVersion_ = 0;
    }
}

platform::Rect AlbumArt::contentBounds() const {
    if (!source_) {
        return {};
    }
    return {0.0, 0.0, source_->width(), source_->height()};
}

const std::shared_ptr<platform::Picture>& AlbumArt::picture(double displayScale,
                                                            platform::StageQuality /*quality*/) {
    // The method returns a reference, so the empty result needs an object that outlives the call.
    static const std::shared_ptr<platform::Picture> none;
    if (!source_ || source_->pixels().empty() || displayScale <= 0.0) {
        return none;
    }
    const auto& m = concatenatedMatrix();
    const double scale = displayScale * std::sqrt(m.a * m.a + m.b * m.b);
    // A picture made for scale 1.8 serves from 1.764 to 1.836, so small scale changes cost no
    // resampling.
    const bool fresh = shown_ && sourceVersion_ == source_->version() &&
                       std::abs(scale - madeForScale_) <= 0.02 * madeForScale_;
    if (fresh || scale <= 0.0) {
        return shown_ ? shown_ : none;
    }
    const double w = source_->width();
    const double h = source_->height();
    const int pw = std::max(1, static_cast<int>(std::lround(w * scale)));
    const int ph = std::max(1, static_cast<int>(std::lround(h * scale)));
    platform::CairoImage target(pw, ph);
    cairo_t* cr = target.context();
    std::vector<std::uint32_t> storage;
    const platform::PixelImage& pixels = source_->pixels();
    cairo_surface_t* source = surfaceOf(pixels, storage);
    // A record label is round, whatever shape a downloaded picture has.
    cairo_arc(cr, pw / 2.0, ph / 2.0, std::min(pw, ph) / 2.0, 0.0, 2.0 * M_PI);
    cairo_clip(cr);
    cairo_scale(cr, static_cast<double>(pw) / pixels.width, static_cast<double>(ph) / pixels.height);
    cairo_set_source_surface(cr, source, 0.0, 0.0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint(cr);
    cairo_surface_destroy(source);
    // A source 190 units wide at scale 1.8 gives 342 pixels, so 1.8 pixels per unit.
    const double perUnit = pw / w;
    if (shown_) {
        shown_->replace(target.toPixelImage(), w, h, perUnit);
    } else {
        shown_ = std::make_shared<platform::Picture>(target.toPixelImage(), perUnit);
    }
    sourceVersion_ = source_->version();
    madeForScale_ = scale;
    ++resamples_;
    return shown_;
}

} // namespace keyrush
