/*
 * Scans a picture's premultiplied RGBA pixels once and records what a blitter can exploit. The
 * constructor does all the work: it finds each row's visible and opaque spans, groups identical
 * neighbouring rows, then tests whether the whole picture is one colour. That last test returns at
 * the first pixel that rules it out, leaving the solid colour unset while the row data stays
 * valid.
 */
#include "platform/display/TextureLayout.hpp"

#include <cstring>

namespace platform {

namespace {

// Copying the four bytes avoids an unaligned read; on a little-endian machine alpha lands in the
// top byte.
std::uint32_t pixelAt(const PixelImage& img, int x, int y) {
    std::uint32_t v = 0;
    std::memcpy(&v, img.rgba.data() + (static_cast<std::size_t>(y) * img.width + x) * 4, 4);
    return v;
}

std::uint8_t alphaAt(const PixelImage& img, int x, int y) {
    return img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4 + 3];
}

// Alphas 0, 128, 255, 255, 64, 0 give a visible span of [1, 5) and an opaque span of [2, 4).
// Without an opaque pixel, both opaque ends equal clearRight.
TextureLayout::Row rowOf(const PixelImage& img, int y) {
    const int w = img.width;
    TextureLayout::Row r;
    int left = 0;
    while (left < w && alphaAt(img, left, y) == 0) {
        ++left;
    }
    if (left == w) {
        return r; // nothing visible
    }
    int right = w;
    // Needs no bounds check: the pixel at left is visible and stops the loop.
    while (alphaAt(img, right - 1, y) == 0) {
        --right;
    }
    r.clearLeft = left;
    r.clearRight = right;
    int ol = left;
    while (ol < right && alphaAt(img, ol, y) != 255) {
        ++ol;
    }
    int orr = ol;
    while (orr < right && alphaAt(img, orr, y) == 255) {
        ++orr;
    }
    // Only the first opaque span counts: rows with holes blend the rest.
    r.opaqueLeft = ol;
    r.opaqueRight = orr;
    return r;
}

} // namespace

TextureLayout::TextureLayout(const PixelImage& pixels)
    : width_(pixels.width)
    , height_(pixels.height) {
    if (pixels.empty()) {
        // An empty picture has no rows, so row, runStart and runEnd must not be called on it.
        width_ = height_ = 0;
        return;
    }
    const auto h = static_cast<std::size_t>(height_);
    rows_.resize(h);
    runStart_.resize(h);
    runEnd_.resize(h);
    const std::size_t stride = pixels.stride();
    opaque_ = true;
    for (int y = 0; y < height_; ++y) {
        rows_[y] = rowOf(pixels, y);
        const Row& r = rows_[y];
        opaque_ = opaque_ && r.opaqueLeft == 0 && r.opaqueRight == width_;
        const bool same = y > 0 && std::memcmp(pixels.rgba.data() + stride * y,
                                               pixels.rgba.data() + stride * (y - 1), stride) == 0;
        runStart_[y] = same ? runStart_[y - 1] : y;
    }
    // Goes upwards because a run's end is known only from the row below. Rows A, A, B have starts
    // 0, 0, 2 and ends 2, 2, 3.
    for (int y = height_ - 1; y >= 0; --y) {
        runEnd_[y] = (y + 1 < height_ && runStart_[y + 1] == runStart_[y]) ? runEnd_[y + 1] : y + 1;
    }
    // One colour inside; a last row or column may be partly covered but not differently coloured.
    const std::uint32_t first = pixelAt(pixels, 0, 0);
    // Undoes the premultiplication with rounding: channel 64 at alpha 128 becomes (64 * 255 + 64)
    // / 128 = 128. Alpha 0 yields 0 instead of dividing by zero.
    const auto straight = [](std::uint32_t premultiplied) {
        const unsigned a = premultiplied >> 24;
        std::uint32_t out = 0;
        for (int k = 0; k < 3; ++k) {
            const unsigned c = (premultiplied >> (8 * k)) & 0xFF;
            out |= (a == 0 ? 0u : (c * 255u + a / 2) / a) << (8 * k);
        }
        return out;
    };
    if ((first >> 24) != 255) {
        // A translucent picture counts only when every pixel is the same (a dimming shade).
        if ((first >> 24) == 0) {
            // A fully transparent first pixel carries no colour to report.
            return;
        }
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (pixelAt(pixels, x, y) != first) {
                    return;
                }
            }
        }
        const std::uint32_t colour = straight(first);
        solid_ = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
        solidAlpha_ = static_cast<std::uint8_t>(first >> 24);
        return;
    }
    const std::uint32_t colour = straight(first);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const std::uint32_t p = pixelAt(pixels, x, y);
            const bool edge = x == width_ - 1 || y == height_ - 1;
            if (p == first) {
                continue;
            }
            // Inside the picture every pixel must match exactly; only the last row and column may
            // differ, and not by being empty.
            if (!edge || (p >> 24) == 0) {
                return;
            }
            // A partly covered edge pixel: same colour within the rounding its coverage allows.
            const std::uint32_t s = straight(p);
            // Low alpha loses colour precision, so the tolerance grows as coverage falls: alpha 64
            // allows a difference of 4, alpha 255 allows 2.
            const int slack = 255 / static_cast<int>(p >> 24) + 1;
            for (int k = 0; k < 3; ++k) {
                const int d =
                    static_cast<int>((s >> (8 * k)) & 0xFF) - static_cast<int>((colour >> (8 * k)) & 0xFF);
                if (d > slack || d < -slack) {
                    return;
                }
            }
        }
    }
    // Bytes are R, G, B, A in memory: the packed value is little-endian ABGR.
    solid_ = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

} // namespace platform
