#pragma once

#include "platform/core/PixelImage.hpp"
#include "platform/display/Affine.hpp"

#include <cstdint>
#include <vector>

namespace platform {

// Which 8 x 8 blocks of a picture hold nothing at all (every texel zero), worked out once per
// picture: rows of a turned drawing are cut to what can show before any texel is read.
class EmptyBlocks {
public:
    static constexpr int SIZE = 8;
    EmptyBlocks() = default;
    explicit EmptyBlocks(const PixelImage& pixels);
    // Whether every texel in columns [x0, x1] and rows [y0, y1] (cut to the picture) is empty.
    [[nodiscard]] bool empty(int x0, int y0, int x1, int y1) const;
    [[nodiscard]] bool built() const { return columns_ > 0; }
    // How far from the picture's centre its farthest non-empty texel reaches (its far corner),
    // in texels: beyond that circle there is nothing, so a round picture's rows are cut to it.
    [[nodiscard]] double reach() const { return reach_; }
    // Large pictures also keep their texels transposed (column x of the picture is row x of the
    // copy): a turned walk running more down the picture than across reads the copy across
    // instead, a cache line at a time, for the same pixels. Null for small pictures.
    [[nodiscard]] const PixelImage* transposed() const {
        return transposed_.empty() ? nullptr : &transposed_;
    }
    // From this many texels on (a picture the second-level cache does not hold).
    static constexpr int TRANSPOSED_FROM = 256 * 256;

private:
    int columns_ = 0;
    int rows_ = 0;
    int lastX_ = 0;
    int lastY_ = 0;
    double reach_ = 0.0;
    std::vector<std::uint8_t> empty_;
    PixelImage transposed_;
};

// Draws premultiplied pixels under any affine map (turned, mirrored, sheared) straight into a
// 32-bit ARGB or XRGB buffer, blended source-over. Each target row is cut to the span the picture
// covers before any pixel is read, so the work is the covered area only, and no coordinate far
// outside the target is ever formed (SDL's software triangle filler is slow on large turned
// pictures and can fault on ones reaching far outside its target). Pixels are sampled at their
// centres, nearest or bilinear; a pixel belongs to the picture when its centre maps inside it.
class AffineBlit {
public:
    struct Target {
        std::uint32_t* pixels = nullptr;
        int width = 0;
        int height = 0;
        int pitch = 0; // bytes from one row to the next
    };
    struct Source {
        const PixelImage* pixels = nullptr;
        // The picture's extent in texels, at most the image's size: vector art rasterised at a
        // fractional size holds one more, partly covered row or column.
        double texelsWide = 0.0;
        double texelsHigh = 0.0;
        // The picture's empty blocks, if known: rows then skip them without reading texels.
        const EmptyBlocks* blocks = nullptr;
    };

    // `texelToPixel` maps texel coordinates of the source to target pixels; `alpha` fades the
    // whole drawing (255 leaves it as it is).
    static void draw(const Target& target, const Source& source, const Affine& texelToPixel,
                     std::uint8_t alpha, bool smooth);

    // Blends the `w` x `h` premultiplied pixels of `image` at (sx, sy) one to one onto the target
    // at (dx, dy), faded by `alpha`: the arithmetic of `draw`, eight pixels at a time, with
    // empty groups skipped and opaque ones stored as they are. Parts outside either are left out.
    static void blendUpright(const Target& target, const PixelImage& image, int sx, int sy, int w, int h,
                             int dx, int dy, std::uint8_t alpha);

    // Grouped: bilinear pixels eight at a time where their texels need no clamping, with AVX2
    // gathers when the processor has them. Lanes: the same groups in plain vector lanes, as on
    // processors without AVX2. OneByOne: every pixel alone. All three give the same pixels.
    enum class Pixels { Grouped, Lanes, OneByOne };
    static void drawWith(const Target& target, const Source& source, const Affine& texelToPixel,
                         std::uint8_t alpha, bool smooth, Pixels pixels);
};

} // namespace platform
