/*
 * Checks the fast paths of AffineBlit pixel for pixel against slower ways of drawing the same
 * thing. Each comparison starts from two copies of one background, draws the same picture with the
 * same map into both and counts the pixels that differ, which must be none. Covered are grouped
 * and lane drawing, upright blends, rows cut by EmptyBlocks, its transposed copy, and targets
 * split into bands. Since two untouched targets would also match, each case also checks that the
 * result differs from a new background.
 */
#include "platform/display/AffineBlit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace {

// A picture with every texel different (colour ramps, a soft alpha, transparent spots), so a
// wrong texel, weight or blend shows in the pixels.
PixelImage testPicture(int w, int h) {
    PixelImage img;
    img.width = w;
    img.height = h;
    img.rgba.resize(img.stride() * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Alpha is 0 where (7x + 3y) is a multiple of 5, otherwise 80 to 255. Texel (0, 0) is
            // transparent; (1, 0) gets 80 + 13 = 93.
            const auto a =
                static_cast<std::uint32_t>((x * 7 + y * 3) % 5 == 0 ? 0 : 80 + (x * 13 + y * 29) % 176);
            std::uint8_t* p =
                img.rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x) * 4;
            // Colours are premultiplied: scaled by a / 255, so none exceeds its alpha. At (1, 0)
            // red is 37 * 93 / 255 = 13.
            p[0] = static_cast<std::uint8_t>((x * 37 + y * 11) % 256 * a / 255);
            p[1] = static_cast<std::uint8_t>((x * 5 + y * 53) % 256 * a / 255);
            p[2] = static_cast<std::uint8_t>((x * y + 17) % 256 * a / 255);
            p[3] = static_cast<std::uint8_t>(a);
        }
    }
    return img;
}

std::vector<std::uint32_t> background(int w, int h) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // The shift binds before the OR, so the scrambled index fills the low 24 bits and alpha
        // stays 0xFF; pixel 1 is 0xFF9E3779. The result depends only on the index, which lets the
        // tests call background again to get the untouched target.
        pixels[i] = 0xFF000000U | static_cast<std::uint32_t>(i * 2654435761U) >> 8U;
    }
    return pixels;
}

TEST(AffineBlitTest, PixelsDrawnEightAtATimeEqualThoseDrawnOneByOne) {
    struct Case {
        const char* label;
        double degrees;
        double scale;
        double x;
        double y;
        std::uint8_t alpha;
        // Width of the picture used by the source, in texels. At 89.4 the last of the 90 columns
        // is only partly covered.
        double texelsWide;
    };
    const std::vector<Case> cases{
        {"slightly turned", 3.0, 1.0, 100.0, 60.0, 255, 90.0},
        {"turned a lot, enlarged", 137.0, 1.7, 160.0, 150.0, 255, 90.0},
        {"turned, shrunk and faded", -61.0, 0.6, 120.0, 110.0, 140, 90.0},
        {"reaching past every edge", 33.0, 3.5, 50.0, -40.0, 255, 90.0},
        {"a fractional picture edge", 200.0, 1.2, 170.0, 140.0, 200, 89.4},
        {"mirrored", 20.0, -1.3, 200.0, 120.0, 255, 90.0},
    };
    // 301 is 37 groups of eight plus 5, so a full row can't be drawn in whole groups alone.
    constexpr int W = 301;
    constexpr int H = 257;
    const PixelImage picture = testPicture(90, 70);
    for (const auto& c : cases) {
        auto grouped = background(W, H);
        auto single = grouped;
        // Only the horizontal scale keeps its sign, so a negative scale mirrors the picture left
        // to right and doesn't also flip it vertically.
        const Affine m = Affine::fromTransform(c.x, c.y, c.scale, std::abs(c.scale), c.degrees);
        const AffineBlit::Source source{&picture, c.texelsWide, 70.0};
        AffineBlit::drawWith({grouped.data(), W, H, W * 4}, source, m, c.alpha, true,
                             AffineBlit::Pixels::Grouped);
        AffineBlit::drawWith({single.data(), W, H, W * 4}, source, m, c.alpha, true,
                             AffineBlit::Pixels::OneByOne);
        int differing = 0;
        for (std::size_t i = 0; i < grouped.size(); ++i) {
            // Exact equality, with no tolerance: grouped drawing must round just as single pixels
            // do.
            differing += grouped[i] != single[i] ? 1 : 0;
        }
        EXPECT_EQ(differing, 0) << c.label;
        EXPECT_NE(grouped, background(W, H)) << c.label << ": nothing was drawn";
    }
}

// The picture's part (sx, sy, w, h) as a picture of its own.
PixelImage part(const PixelImage& from, int sx, int sy, int w, int h) {
    PixelImage img;
    img.width = w;
    img.height = h;
    img.rgba.resize(img.stride() * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int k = 0; k < 4; ++k) {
                // The two images have different row lengths: the copy steps by w, the original by
                // its own width, starting at (sx, sy).
                img.rgba[(static_cast<std::size_t>(y) * w + x) * 4 + k] =
                    from.rgba[(static_cast<std::size_t>(sy + y) * from.width + sx + x) * 4 + k];
            }
        }
    }
    return img;
}

TEST(AffineBlitTest, UprightBlendsEqualTheSameCopyDrawnPixelByPixel) {
    // Rows 0-9 empty and 10-19 opaque, so whole groups of eight of either kind occur.
    PixelImage picture = testPicture(90, 70);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 90; ++x) {
            std::uint8_t* p = picture.rgba.data() + (static_cast<std::size_t>(y) * 90 + x) * 4;
            if (y < 10) {
                // With premultiplied colours an empty texel needs all four bytes at zero, not just
                // alpha.
                p[0] = p[1] = p[2] = p[3] = 0;
            } else {
                // Raising alpha alone keeps the texel valid, since its colours were already no
                // larger than the old alpha.
                p[3] = 255;
            }
        }
    }
    struct Case {
        const char* label;
        // Source rectangle (sx, sy, w, h) and the target position (dx, dy) of its top left corner.
        // With dx = -37 the first 37 columns fall outside; at dx = 250 the 90 columns would end at
        // 340, past the width of 301.
        int sx, sy, w, h, dx, dy;
        std::uint8_t alpha;
    };
    const std::vector<Case> cases{
        {"the whole picture", 0, 0, 90, 70, 40, 30, 255},
        {"a part of odd width", 13, 5, 61, 41, 7, 100, 255},
        {"faded", 0, 0, 90, 70, 100, 80, 120},
        {"past the left and top", 0, 0, 90, 70, -37, -15, 255},
        {"past the right and bottom", 0, 0, 90, 70, 250, 220, 200},
    };
    constexpr int W = 301;
    constexpr int H = 257;
    for (const auto& c : cases) {
        auto upright = background(W, H);
        auto pixelwise = upright;
        AffineBlit::blendUpright({upright.data(), W, H, W * 4}, picture, c.sx, c.sy, c.w, c.h, c.dx, c.dy,
                                 c.alpha);
        // The reference draws the part as a separate picture, so it needs no source offset and
        // cannot read texels outside the rectangle.
        const PixelImage piece = part(picture, c.sx, c.sy, c.w, c.h);
        // A pure translation by whole pixels with smoothing off maps each texel onto exactly one
        // pixel, which makes this a fair reference for a plain copy.
        AffineBlit::drawWith({pixelwise.data(), W, H, W * 4},
                             {&piece, static_cast<double>(c.w), static_cast<double>(c.h)},
                             Affine::translation(c.dx, c.dy), c.alpha, false, AffineBlit::Pixels::OneByOne);
        int differing = 0;
        for (std::size_t i = 0; i < upright.size(); ++i) {
            differing += upright[i] != pixelwise[i] ? 1 : 0;
        }
        EXPECT_EQ(differing, 0) << c.label;
        EXPECT_NE(upright, background(W, H)) << c.label << ": nothing was drawn";
    }
}

TEST(AffineBlitTest, RowsCutToTheEmptyBlocksDrawTheSamePixels) {
    // A block-aligned rectangle in a transparent border, with a round hole: whole empty blocks
    // around and inside it, and a lone texel in one block.
    PixelImage picture = testPicture(96, 80);
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 96; ++x) {
            const double dx = x - 47.5;
            const double dy = y - 39.5;
            // The rectangle covers columns 16 to 79 and rows 16 to 63. The hole has radius 12
            // around (47.5, 39.5), the centre of the picture in texel indices.
            const bool inside = x >= 16 && x < 80 && y >= 16 && y < 64 && dx * dx + dy * dy > 12.0 * 12.0;
            std::uint8_t* p = picture.rgba.data() + (static_cast<std::size_t>(y) * 96 + x) * 4;
            // Texel (3, 5) is spared, so one otherwise empty block near the corner has to be kept.
            // Its alpha from testPicture is 88, not one of the transparent spots.
            if (!inside && !(x == 3 && y == 5)) {
                p[0] = p[1] = p[2] = p[3] = 0;
            } else if (p[3] == 0) {
                p[3] = 200; // no empty texel at the rectangle's edges
                p[0] = 90;
            }
        }
    }
    // Built after the last edit to the texels, because what it knows is derived from them;
    // changing the picture later would leave it out of date.
    const EmptyBlocks blocks(picture);
    struct Case {
        const char* label;
        double degrees;
        double scale;
        bool smooth;
    };
    const std::vector<Case> cases{
        {"upright, smooth", 0.0, 1.0, true},         {"turned 45 degrees", 45.0, 1.3, true},
        {"turned and shrunk", 120.0, 0.7, true},     {"turned, nearest", 33.0, 2.1, false},
        {"mirrored and turned", -200.0, -1.6, true},
    };
    constexpr int W = 301;
    constexpr int H = 257;
    for (const auto& c : cases) {
        auto cut = background(W, H);
        auto whole = cut;
        // The right-hand factor applies first: it moves the centre of the 96 x 80 picture to the
        // origin, so scaling and turning happen about the centre before it lands at (150, 128).
        const Affine m = Affine::fromTransform(150.0, 128.0, c.scale, std::abs(c.scale), c.degrees) *
                         Affine::translation(-48.0, -40.0);
        // The two draws differ only in the blocks pointer. A row cut too short would lose pixels
        // here that the second draw, given no blocks, still paints.
        AffineBlit::draw({cut.data(), W, H, W * 4}, {&picture, 96.0, 80.0, &blocks}, m, 230, c.smooth);
        AffineBlit::draw({whole.data(), W, H, W * 4}, {&picture, 96.0, 80.0}, m, 230, c.smooth);
        int differing = 0;
        for (std::size_t i = 0; i < cut.size(); ++i) {
            differing += cut[i] != whole[i] ? 1 : 0;
        }
        EXPECT_EQ(differing, 0) << c.label;
        EXPECT_NE(cut, background(W, H)) << c.label << ": nothing was drawn";
    }
}

// Reach is measured from the picture's centre to a texel's outer corner, not to its middle. Texel
// (5, 3) spans 5 to 6 and 3 to 4, so its far corner (6, 4) lies sqrt(1 + 1) from (5, 3); texel (9,
// 3) ends at (10, 4), giving sqrt(25 + 1).
TEST(AffineBlitTest, ReachIsTheFarthestCornerOfANonEmptyTexel) {
    struct Case {
        const char* label;
        int x;
        int y;
        double reach;
    };
    // In a 10 x 6 picture, centre (5, 3), one non-empty texel at a time.
    const std::vector<Case> cases{
        {"at the centre", 5, 3, std::sqrt(2.0)},
        {"top left corner", 0, 0, std::sqrt(25.0 + 9.0)},
        {"right edge", 9, 3, std::sqrt(25.0 + 1.0)},
        {"bottom right corner", 9, 5, std::sqrt(25.0 + 9.0)},
    };
    for (const auto& c : cases) {
        PixelImage picture;
        picture.width = 10;
        picture.height = 6;
        picture.rgba.assign(picture.stride() * 6, 0);
        // Only the alpha byte is set, and to the smallest non-zero value: the faintest texel must
        // still count as non-empty.
        picture.rgba[(static_cast<std::size_t>(c.y) * 10 + static_cast<std::size_t>(c.x)) * 4 + 3] = 1;
        EXPECT_DOUBLE_EQ(EmptyBlocks(picture).reach(), c.reach) << c.label;
    }
}

TEST(AffineBlitTest, RowsCutToARoundPicturesReachDrawTheSamePixels) {
    // A disc whose soft rim fades out just inside the picture's edge, off the block grid, so rows
    // are cut by its circle: a cut too tight loses rim pixels, one off by a texel shifts them.
    constexpr int SIDE = 90;
    PixelImage picture = testPicture(SIDE, SIDE);
    for (int y = 0; y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) {
            // Distance from the texel's middle to the picture's centre, hence the added halves.
            const double r = std::hypot(x + 0.5 - SIDE / 2.0, y + 0.5 - SIDE / 2.0);
            std::uint8_t* p = picture.rgba.data() + (static_cast<std::size_t>(y) * SIDE + x) * 4;
            // Full cover up to a radius of 40, fading to nothing at 41. A texel at 40.25 keeps
            // 0.75 of its value.
            const double cover = std::clamp(41.0 - r, 0.0, 1.0);
            for (int i = 0; i < 4; ++i) {
                // Colour and alpha are scaled by the same factor, so the texels stay premultiplied
                // along the rim.
                p[i] = static_cast<std::uint8_t>(p[i] * cover);
            }
        }
    }
    const EmptyBlocks blocks(picture);
    // Makes sure there is something to cut. Non-empty texels have their middles within 41 and
    // their corners at most 0.71 farther, while the picture's own corners are about 63.6 from the
    // centre.
    ASSERT_LT(blocks.reach(), 43.0);
    struct Case {
        const char* label;
        double degrees;
        double scaleX;
        // Separate from scaleX so that the disc can become an ellipse on the target, where a cut
        // that assumed a circle would be wrong.
        double scaleY;
        bool smooth;
    };
    const std::vector<Case> cases{
        {"upright", 0.0, 1.0, 1.0, true},
        {"turned 17 degrees, enlarged", 17.0, 2.3, 2.3, true},
        {"turned 200 degrees, shrunk", 200.0, 0.6, 0.6, true},
        {"stretched into an ellipse", 71.0, 2.0, 0.9, true},
        {"mirrored", -35.0, -1.7, 1.7, true},
        {"nearest", 52.0, 1.9, 1.9, false},
    };
    constexpr int W = 263;
    constexpr int H = 241;
    for (const auto& c : cases) {
        auto cut = background(W, H);
        auto whole = cut;
        // The fractional centre keeps texel and pixel edges from lining up, even in the upright
        // case.
        const Affine m = Affine::fromTransform(131.3, 120.6, c.scaleX, c.scaleY, c.degrees) *
                         Affine::translation(-SIDE / 2.0, -SIDE / 2.0);
        AffineBlit::draw({cut.data(), W, H, W * 4}, {&picture, SIDE, SIDE, &blocks}, m, 255, c.smooth);
        AffineBlit::draw({whole.data(), W, H, W * 4}, {&picture, SIDE, SIDE}, m, 255, c.smooth);
        int differing = 0;
        for (std::size_t i = 0; i < cut.size(); ++i) {
            differing += cut[i] != whole[i] ? 1 : 0;
        }
        EXPECT_EQ(differing, 0) << c.label;
        EXPECT_NE(cut, background(W, H)) << c.label << ": nothing was drawn";
    }
}

// Both vectors must have the same length: the loop runs over a and indexes b without a check.
int differingPixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        differing += a[i] != b[i] ? 1 : 0;
    }
    return differing;
}

TEST(AffineBlitTest, PlainVectorLanesGiveThePixelsOfOneByOne) {
    // The groups as processors without AVX2 draw them (the gathers are checked against one by
    // one above, where the processor has them).
    struct Case {
        const char* label;
        double degrees;
        double scale;
        std::uint8_t alpha;
    };
    const std::vector<Case> cases{
        {"slightly turned", 4.0, 1.0, 255},
        {"turned a lot, enlarged", 141.0, 1.8, 255},
        {"turned, shrunk and faded", -65.0, 0.7, 120},
        {"mirrored", 25.0, -1.4, 255},
    };
    constexpr int W = 301;
    constexpr int H = 257;
    const PixelImage picture = testPicture(90, 70);
    for (const auto& c : cases) {
        auto lanes = background(W, H);
        auto single = lanes;
        const Affine m = Affine::fromTransform(150.0, 128.0, c.scale, std::abs(c.scale), c.degrees) *
                         Affine::translation(-45.0, -35.0);
        const AffineBlit::Source source{&picture, 90.0, 70.0};
        // Lanes is requested by name, so this path is tested even on a processor where the grouped
        // drawing would use gathers.
        AffineBlit::drawWith({lanes.data(), W, H, W * 4}, source, m, c.alpha, true,
                             AffineBlit::Pixels::Lanes);
        AffineBlit::drawWith({single.data(), W, H, W * 4}, source, m, c.alpha, true,
                             AffineBlit::Pixels::OneByOne);
        EXPECT_EQ(differingPixels(lanes, single), 0) << c.label;
        EXPECT_NE(lanes, background(W, H)) << c.label << ": nothing was drawn";
    }
}

TEST(AffineBlitTest, LargePicturesWalkedDownTheirColumnsDrawTheSamePixelsFromTheirTransposedCopy) {
    // Large enough for the transposed copy, not square, with a fractional edge and an empty
    // corner 48 texels wide and 120 high (whole empty blocks), so that a width and a height (or
    // u and v) mixed up shows.
    constexpr int PW = 300;
    constexpr int PH = 230;
    PixelImage picture = testPicture(PW, PH);
    for (int y = 0; y < 120; ++y) {
        // Clears the first 48 texels of the row, counted in bytes: 48 * 4, from an offset of y *
        // PW * 4.
        std::fill_n(picture.rgba.begin() + static_cast<std::ptrdiff_t>(y) * PW * 4, 48 * 4, std::uint8_t{0});
    }
    const EmptyBlocks blocks(picture);
    // Without the copy, the draws below could still match while testing nothing new, so the test
    // stops here.
    ASSERT_NE(blocks.transposed(), nullptr);
    struct Case {
        const char* label;
        double degrees;
        double scaleX;
        double scaleY;
        std::uint8_t alpha;
        bool smooth;
    };
    // Angles past 45 degrees make a target row run mostly down the picture's columns, which is
    // where the transposed copy is read. 45.5 sits just beyond the switch, and 20 stays on the
    // ordinary path as a control.
    const std::vector<Case> cases{
        {"a quarter turn", 90.0, 1.0, 1.0, 255, true},
        {"turned 80 degrees, shrunk", 80.0, 0.8, 0.8, 255, true},
        {"turned 260 degrees, stretched", 260.0, 1.3, 0.7, 200, true},
        {"just past 45 degrees", 45.5, 0.9, 0.9, 255, true},
        {"mirrored, turned 110 degrees", 110.0, -1.1, 1.1, 255, true},
        {"nearest, turned 100 degrees", 100.0, 1.2, 1.2, 255, false},
        {"walking across (no copy read)", 20.0, 1.0, 1.0, 255, true},
    };
    constexpr int W = 420;
    constexpr int H = 400;
    for (const auto& c : cases) {
        auto copy = background(W, H);
        auto plain = copy;
        const Affine m = Affine::fromTransform(210.0, 200.0, c.scaleX, c.scaleY, c.degrees) *
                         Affine::translation(-PW / 2.0, -PH / 2.0);
        // The width of 299.6 leaves the last column partly covered. In the transposed copy that
        // edge belongs to the rows, so the fraction has to change axis with it.
        AffineBlit::draw({copy.data(), W, H, W * 4}, {&picture, PW - 0.4, PH, &blocks}, m, c.alpha, c.smooth);
        // The reference gets no blocks, so it has neither empty areas nor a transposed copy to use
        // and reads the picture directly.
        AffineBlit::drawWith({plain.data(), W, H, W * 4}, {&picture, PW - 0.4, PH}, m, c.alpha, c.smooth,
                             AffineBlit::Pixels::OneByOne);
        EXPECT_EQ(differingPixels(copy, plain), 0) << c.label;
        EXPECT_NE(copy, background(W, H)) << c.label << ": nothing was drawn";
    }
}

TEST(AffineBlitTest, BandsOfTheTargetDrawTheSamePixelsAsTheWholeTarget) {
    // A target drawn band by band: each band its own target (its first row, its height) with the
    // map moved up by the band's top, as a renderer drawing a frame in bands does.
    constexpr int PW = 300;
    constexpr int PH = 230;
    const PixelImage picture = testPicture(PW, PH);
    const EmptyBlocks blocks(picture);
    struct Case {
        const char* label;
        double degrees;
        // Rows per band. A height of 1 puts every row in a target of its own.
        int band;
        std::uint8_t alpha;
    };
    const std::vector<Case> cases{
        {"bands of 16 rows, turned 33 degrees", 33.0, 16, 255},
        {"bands of 37 rows, turned 97 degrees", 97.0, 37, 255},
        {"bands of 1 row, turned 211 degrees, faded", 211.0, 1, 150},
    };
    constexpr int W = 420;
    constexpr int H = 400;
    for (const auto& c : cases) {
        auto whole = background(W, H);
        auto banded = whole;
        const Affine m = Affine::fromTransform(207.3, 201.6, 1.1, 1.1, c.degrees) *
                         Affine::translation(-PW / 2.0, -PH / 2.0);
        const AffineBlit::Source source{&picture, PW, PH, &blocks};
        AffineBlit::draw({whole.data(), W, H, W * 4}, source, m, c.alpha, true);
        for (int top = 0; top < H; top += c.band) {
            // The last band may be shorter: with 37 rows, ten bands reach row 370 and the eleventh
            // has 30.
            const int rows = std::min(c.band, H - top);
            // The pointer advances by top whole rows while the stride stays that of the full
            // target. The translation is the left-hand factor, so it acts after m in target space:
            // with top = 37, what m puts on row 40 lands on the band's row 3.
            AffineBlit::draw({banded.data() + static_cast<std::size_t>(top) * W, W, rows, W * 4}, source,
                             Affine::translation(0.0, -top) * m, c.alpha, true);
        }
        // Any seam between bands would show here: stepping through a row must not depend on which
        // row the target starts at.
        EXPECT_EQ(differingPixels(whole, banded), 0) << c.label;
        EXPECT_NE(whole, background(W, H)) << c.label << ": nothing was drawn";
    }
}

} // namespace
} // namespace platform
