#pragma once

#include "platform/core/PixelImage.hpp"

#include <memory>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform {

// A transparent Cairo drawing surface whose result becomes a PixelImage.
class CairoImage {
public:
    CairoImage(int width, int height);
    [[nodiscard]] cairo_t* context() const { return context_.get(); }
    // Cairo's premultiplied native-endian ARGB as premultiplied RGBA bytes.
    [[nodiscard]] PixelImage toPixelImage() const;

private:
    struct SurfaceDeleter {
        void operator()(cairo_surface_t* s) const;
    };
    struct ContextDeleter {
        void operator()(cairo_t* c) const;
    };
    int width_;
    int height_;
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface_;
    std::unique_ptr<cairo_t, ContextDeleter> context_;
};

} // namespace platform
