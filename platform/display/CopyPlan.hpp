#pragma once

#include "platform/display/TextureLayout.hpp"

#include <vector>

namespace platform {

// Turns an upright, unrotated textured quad into rectangle copies for a software target:
// opaque spans are copied without blending, empty ones skipped, pictures of one colour become
// fills, and rows that a stretch only repeats are copied one to one from identical rows. What
// is left (a stretch across rows that differ, a stretch in width) is one scaled copy each.
// Copies follow the rasteriser's rule: a pixel is drawn when its centre lies in the quad.
class CopyPlan {
public:
    struct Rect {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        friend bool operator==(const Rect&, const Rect&) = default;
    };
    enum class Kind {
        Opaque, // copied as is
        Blend,  // blended over the target
        Scaled, // stretched from `source` to `target`, blended unless the source is opaque
        Fill,   // the picture's one colour
    };
    struct Copy {
        Kind kind = Kind::Blend;
        Rect source;
        Rect target;
        bool opaqueSource = false; // Scaled and Fill: no blending needed
        friend bool operator==(const Copy&, const Copy&) = default;
    };
    // Where a quad lands: its top-left corner in target pixels, target pixels per texel, and the
    // picture's extent in texels (the texture may hold one more partly covered row or column).
    struct Placement {
        double x = 0.0;
        double y = 0.0;
        double pixelsPerTexelX = 1.0;
        double pixelsPerTexelY = 1.0;
        double texelsWide = 0.0;
        double texelsHigh = 0.0;
        bool translucent = false; // drawn at an alpha below 1
        bool smooth = true;       // linear filtering when stretched
        int targetWidth = 0;
        int targetHeight = 0;
    };

    // Rows of one look shorter than this are blended whole rather than split into spans.
    static constexpr int MIN_SPLIT_ROWS = 4;

    CopyPlan() { copies_.reserve(64); }

    // Plans the copies of one quad; the list is empty when nothing of it lands on the target.
    void plan(const TextureLayout& layout, const Placement& placement);
    [[nodiscard]] const std::vector<Copy>& copies() const { return copies_; }

private:
    struct Range {
        int first = 0; // first target pixel
        int end = 0;   // one past the last
    };
    [[nodiscard]] static Range covered(double start, double length, int limit);
    void planRows(const TextureLayout& layout, const Placement& p, const Range& cols, int sourceX, int dstY,
                  int rows);
    void addSpans(const TextureLayout& layout, const Placement& p, const Range& cols, int sourceX, int dstY,
                  int srcY, int rows);
    void add(Kind kind, Rect source, Rect target, bool opaqueSource = false);

    std::vector<Copy> copies_;
};

} // namespace platform
