#include "platform/display/AffineBlit.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

constexpr std::uint32_t LANES = 0x00FF00FFU;
constexpr double ONE = 65536.0; // texel coordinates in 16.16 fixed point

// The range of pixel centres x + 0.5 at which `start + step * x` lies in [0, limit), widened by a
// pixel on both sides (the exact test is made per pixel) and cut to [first, last].
bool narrow(double start, double step, double limit, double& first, double& last) {
    if (std::abs(step) < 1e-12) {
        return start >= 0.0 && start < limit;
    }
    double a = (0.0 - start) / step;
    double b = (limit - start) / step;
    if (a > b) {
        std::swap(a, b);
    }
    first = std::max(first, std::floor(a) - 1.0);
    last = std::min(last, std::ceil(b) + 1.0);
    return first <= last;
}

// One texel as 0xAABBGGRR (its bytes in memory order on a little-endian machine; read per byte
// elsewhere, where the compiler still makes one load of it).
std::uint32_t texel(const std::uint8_t* rgba, std::size_t index) {
    const std::uint8_t* p = rgba + index * 4;
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t v = 0;
        std::memcpy(&v, p, sizeof v);
        return v;
    } else {
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8U |
               static_cast<std::uint32_t>(p[2]) << 16U | static_cast<std::uint32_t>(p[3]) << 24U;
    }
}

} // namespace

namespace {

// What every pixel of one drawing needs, worked out once.
struct Sampling {
    const std::uint8_t* rgba = nullptr;
    std::size_t stride = 0; // texels in a row
    int lastX = 0;
    int lastY = 0;
    std::int64_t wideFixed = 0;
    std::int64_t highFixed = 0;
    std::int64_t stepU = 0;
    std::int64_t stepV = 0;
    std::uint32_t fade = 256; // 0..256
    bool smooth = false;
};

// Blends pixels [x0, x1] of one target row, the first at texel (u, v) in 16.16.
void drawSpan(const Sampling& k, std::uint32_t* row, int x0, int x1, std::int64_t u, std::int64_t v) {
    for (int x = x0; x <= x1; ++x, u += k.stepU, v += k.stepV) {
        if (u < 0 || v < 0 || u >= k.wideFixed || v >= k.highFixed) {
            continue;
        }
        std::uint32_t rb = 0; // red and blue of the premultiplied source, in 16-bit lanes
        std::uint32_t ag = 0; // green and alpha
        if (k.smooth) {
            // Between the four texel centres around the point, clamped at the picture's edge.
            const std::int64_t us = u - 32768;
            const std::int64_t vs = v - 32768;
            const int tx = static_cast<int>(us >> 16);
            const int ty = static_cast<int>(vs >> 16);
            const auto fx = static_cast<std::uint32_t>((us >> 8) & 0xFF);
            const auto fy = static_cast<std::uint32_t>((vs >> 8) & 0xFF);
            const std::uint32_t w00 = ((256 - fx) * (256 - fy)) >> 8U;
            const std::uint32_t w10 = (fx * (256 - fy)) >> 8U;
            const std::uint32_t w01 = ((256 - fx) * fy) >> 8U;
            const std::uint32_t w11 = 256 - w00 - w10 - w01;
            std::size_t i00 = 0;
            std::size_t i10 = 0;
            std::size_t i01 = 0;
            std::size_t i11 = 0;
            if (tx >= 0 && ty >= 0 && tx < k.lastX && ty < k.lastY) {
                i00 = static_cast<std::size_t>(ty) * k.stride + static_cast<std::size_t>(tx);
                i10 = i00 + 1;
                i01 = i00 + k.stride;
                i11 = i01 + 1;
            } else {
                const auto xa = static_cast<std::size_t>(std::clamp(tx, 0, k.lastX));
                const auto xb = static_cast<std::size_t>(std::clamp(tx + 1, 0, k.lastX));
                const auto ya = static_cast<std::size_t>(std::clamp(ty, 0, k.lastY)) * k.stride;
                const auto yb = static_cast<std::size_t>(std::clamp(ty + 1, 0, k.lastY)) * k.stride;
                i00 = ya + xa;
                i10 = ya + xb;
                i01 = yb + xa;
                i11 = yb + xb;
            }
            const std::uint32_t p00 = texel(k.rgba, i00);
            const std::uint32_t p10 = texel(k.rgba, i10);
            const std::uint32_t p01 = texel(k.rgba, i01);
            const std::uint32_t p11 = texel(k.rgba, i11);
            rb = (((p00 & LANES) * w00 + (p10 & LANES) * w10 + (p01 & LANES) * w01 + (p11 & LANES) * w11) >>
                  8U) &
                 LANES;
            ag = ((((p00 >> 8U) & LANES) * w00 + ((p10 >> 8U) & LANES) * w10 + ((p01 >> 8U) & LANES) * w01 +
                   ((p11 >> 8U) & LANES) * w11) >>
                  8U) &
                 LANES;
        } else {
            const int tx = std::min(static_cast<int>(u >> 16), k.lastX);
            const int ty = std::min(static_cast<int>(v >> 16), k.lastY);
            const std::uint32_t p =
                texel(k.rgba, static_cast<std::size_t>(ty) * k.stride + static_cast<std::size_t>(tx));
            rb = p & LANES;
            ag = (p >> 8U) & LANES;
        }
        if (k.fade < 256) {
            rb = ((rb * k.fade) >> 8U) & LANES;
            ag = ((ag * k.fade) >> 8U) & LANES;
        }
        if ((rb | ag) == 0) {
            continue;
        }
        // Source over destination, the source already premultiplied: the destination's red sits
        // where the source's blue does, so those two swap lanes.
        const std::uint32_t sa = ag >> 16U;
        const std::uint32_t srcRB = ((rb & 0xFFU) << 16U) | (rb >> 16U);
        if (sa == 255) {
            row[x] = (ag << 8U) | srcRB;
            continue;
        }
        const std::uint32_t keep = 256 - (sa + (sa >> 7U));
        const std::uint32_t d = row[x];
        const std::uint32_t outRB = srcRB + ((((d & LANES) * keep) >> 8U) & LANES);
        const std::uint32_t outAG = ag + (((((d >> 8U) & LANES) * keep) >> 8U) & LANES);
        row[x] = (outAG << 8U) | outRB;
    }
}

// Rows are drawn in bands, and each band in columns of this many pixels, so that the texels a
// block reads stay in the cache however the picture is turned.
constexpr int BAND = 16;
constexpr int COLUMN = 64;

} // namespace

void AffineBlit::draw(const Target& target, const Source& source, const Affine& texelToPixel,
                      std::uint8_t alpha, bool smooth) {
    const PixelImage* image = source.pixels;
    if (image == nullptr || image->empty() || target.pixels == nullptr || alpha == 0 ||
        texelToPixel.determinant() == 0.0) {
        return;
    }
    const double wide = std::min(source.texelsWide, static_cast<double>(image->width));
    const double high = std::min(source.texelsHigh, static_cast<double>(image->height));
    if (wide <= 0.0 || high <= 0.0) {
        return;
    }
    const Affine toTexel = texelToPixel.inverted();
    const Rect bounds = texelToPixel.mapRect({0.0, 0.0, wide, high});
    const int top = std::max(0, static_cast<int>(std::floor(bounds.y)));
    const int bottom = std::min(target.height - 1, static_cast<int>(std::ceil(bounds.bottom())));
    Sampling k;
    k.rgba = image->rgba.data();
    k.stride = static_cast<std::size_t>(image->width);
    k.lastX = image->width - 1;
    k.lastY = image->height - 1;
    k.wideFixed = static_cast<std::int64_t>(wide * ONE);
    k.highFixed = static_cast<std::int64_t>(high * ONE);
    k.stepU = static_cast<std::int64_t>(std::llround(toTexel.a * ONE));
    k.stepV = static_cast<std::int64_t>(std::llround(toTexel.b * ONE));
    k.fade = alpha + (alpha >> 7U);
    k.smooth = smooth;
    auto* rows = reinterpret_cast<std::uint8_t*>(target.pixels);

    struct Span {
        int x0 = 0;
        int x1 = -1; // empty
        std::int64_t u = 0;
        std::int64_t v = 0;
    };
    std::array<Span, BAND> spans{};
    for (int bandTop = top; bandTop <= bottom; bandTop += BAND) {
        const int bandRows = std::min(BAND, bottom - bandTop + 1);
        int left = target.width;
        int right = -1;
        for (int r = 0; r < bandRows; ++r) {
            const double yc = bandTop + r + 0.5;
            // Texel coordinates at the centre of the row's pixel x are u0 + x * a, v0 + x * b.
            const double u0 = toTexel.c * yc + toTexel.tx + toTexel.a * 0.5;
            const double v0 = toTexel.d * yc + toTexel.ty + toTexel.b * 0.5;
            double first = 0.0;
            double last = target.width - 1.0;
            Span& span = spans[static_cast<std::size_t>(r)];
            span = {};
            if (!narrow(u0, toTexel.a, wide, first, last) || !narrow(v0, toTexel.b, high, first, last)) {
                continue;
            }
            span.x0 = static_cast<int>(first);
            span.x1 = static_cast<int>(last);
            span.u = static_cast<std::int64_t>(std::llround((u0 + toTexel.a * span.x0) * ONE));
            span.v = static_cast<std::int64_t>(std::llround((v0 + toTexel.b * span.x0) * ONE));
            left = std::min(left, span.x0);
            right = std::max(right, span.x1);
        }
        for (int column = left; column <= right; column += COLUMN) {
            for (int r = 0; r < bandRows; ++r) {
                const Span& span = spans[static_cast<std::size_t>(r)];
                const int x0 = std::max(span.x0, column);
                const int x1 = std::min(span.x1, column + COLUMN - 1);
                if (x0 > x1) {
                    continue;
                }
                auto* row = reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(bandTop + r) *
                                                                        target.pitch);
                const std::int64_t skip = x0 - span.x0;
                drawSpan(k, row, x0, x1, span.u + skip * k.stepU, span.v + skip * k.stepV);
            }
        }
    }
}

} // namespace platform
