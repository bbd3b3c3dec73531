/*
 * Checks the two stages that turn a picture into copy operations. TextureLayout studies the pixels
 * once, finding covered and opaque spans per row, runs of identical rows and pictures of one
 * colour. CopyPlan combines that layout with a placement on the target and lists the copies to
 * make. The plan table compares whole lists, so the order, kind and rectangles of the copies all
 * count.
 */
#include "platform/display/CopyPlan.hpp"
#include "platform/display/TextureLayout.hpp"

#include "TestPictures.hpp"

#include <gtest/gtest.h>
#include <string>

using namespace platform;
using Kind = CopyPlan::Kind;

namespace {

// A picture with transparent margins of `margin` columns, optionally a half-covered last row.
PixelImage bordered(int w, int h, int margin, bool partialLastRow = false) {
    PixelImage img = solidImage(w, h, 0x202020);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = img.rgba.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            const bool clear = x < margin || x >= w - margin;
            const std::uint8_t a = clear ? 0 : (partialLastRow && y == h - 1 ? 128 : 255);
            // The colour is stored multiplied by its alpha: 0x20 at alpha 128 becomes 16, and
            // clear pixels become all zero.
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(0x20 * a / 255);
            p[3] = a;
        }
    }
    return img;
}

TEST(TextureLayout, FindsSpansRunsAndOneColour) {
    const TextureLayout tile(bordered(20, 10, 3, true));
    // The outer two numbers bound the covered columns and the inner two the opaque ones, with ends
    // exclusive. An empty opaque span sits at the right end, as in row 9.
    EXPECT_EQ(tile.row(0), (TextureLayout::Row{3, 3, 17, 17}));
    EXPECT_EQ(tile.row(9), (TextureLayout::Row{3, 17, 17, 17})); // nothing opaque in the half row
    EXPECT_EQ(tile.runStart(5), 0);
    // Rows 0 to 8 are identical, and the end of the run is exclusive. Row 9 differs by its alpha
    // and forms a run of its own.
    EXPECT_EQ(tile.runEnd(5), 9);
    EXPECT_EQ(tile.runStart(9), 9);
    EXPECT_FALSE(tile.opaque());
    EXPECT_FALSE(tile.solidColor());

    EXPECT_TRUE(TextureLayout(solidImage(4, 4, 0x123456)).opaque());
    EXPECT_EQ(TextureLayout(solidImage(4, 4, 0x123456)).solidColor(), 0x123456u);
    // Art ending inside the last row and column is still one colour.
    PixelImage edged = solidImage(6, 6, 0xE6D7D0);
    for (int i = 0; i < 6; ++i) {
        for (const auto& [x, y] : {std::pair{5, i}, std::pair{i, 5}}) {
            std::uint8_t* p = edged.rgba.data() + (static_cast<std::size_t>(y) * 6 + x) * 4;
            p[0] = 0xE6 * 64 / 255, p[1] = 0xD7 * 64 / 255, p[2] = 0xD0 * 64 / 255, p[3] = 64;
        }
    }
    EXPECT_EQ(TextureLayout(edged).solidColor(), 0xE6D7D0u);
    PixelImage spotted = solidImage(6, 6, 0xE6D7D0);
    // Pixel 14 is column 2 of row 2, away from the last row and column where lower coverage is
    // tolerated. Its red byte alone is cleared.
    spotted.rgba[4 * 14] = 0; // one inner pixel of another colour
    EXPECT_FALSE(TextureLayout(spotted).solidColor());
    // A shade: every pixel the same translucent colour.
    const TextureLayout shade(solidImage(4, 4, 0x123456, 200));
    ASSERT_TRUE(shade.solidColor());
    for (const unsigned k : {0U, 8U, 16U}) { // straight again within the rounding of alpha 200
        EXPECT_NEAR(static_cast<int>((*shade.solidColor() >> k) & 0xFFU),
                    static_cast<int>((0x123456U >> k) & 0xFFU), 2);
    }
    EXPECT_EQ(shade.solidAlpha(), 200);
    PixelImage uneven = solidImage(4, 4, 0x123456, 200);
    // Byte 3 is the alpha of the first pixel, so one differing alpha is enough to lose the single
    // colour.
    uneven.rgba[3] = 100;
    EXPECT_FALSE(TextureLayout(uneven).solidColor());
}

// Builds a placement on a 100 by 80 target. Position is in target pixels and size in texels, so
// the quad covers w * sx by h * sy pixels.
CopyPlan::Placement at(double x, double y, double w, double h, double sx = 1.0, double sy = 1.0) {
    CopyPlan::Placement p;
    p.x = x;
    p.y = y;
    p.texelsWide = w;
    p.texelsHigh = h;
    p.pixelsPerTexelX = sx;
    p.pixelsPerTexelY = sy;
    p.targetWidth = 100;
    p.targetHeight = 80;
    return p;
}

struct PlanCase {
    std::string name;
    PixelImage pixels;
    CopyPlan::Placement placement;
    std::vector<CopyPlan::Copy> expected;
};

// A pixel belongs to the quad when its centre does. At x = 4.6 with width 10, centre 4.5 is out
// while 5.5 to 14.5 are in, giving columns 5 to 14. With x = -5.2, target column 0 has its centre
// at texel 5.7, so the source starts at 5. At y = 0.2 with height 9.2 the quad ends at 9.4, so
// centre 9.5 misses it and the half-covered row is left out.
TEST(CopyPlan, PlansCopiesByTheCentreOfEachPixel) {
    const std::vector<PlanCase> cases = {
        {"opaque, moved by fractions: a pixel is drawn when its centre is in the quad",
         solidImage(10, 6, 0x336699),
         at(4.6, 2.4, 10, 6),
         {{Kind::Fill, {}, {5, 2, 10, 6}, true}}},
        {"margins blended, the inside copied as is, left column cut by the target",
         bordered(20, 10, 3),
         at(-5.2, 10.0, 20, 10),
         {{Kind::Opaque, {5, 0, 12, 10}, {0, 10, 12, 10}}}},
        {"a half-covered last row is blended; short looks blend whole",
         bordered(20, 10, 3, true),
         at(0, 0, 20, 10),
         {{Kind::Opaque, {3, 0, 14, 9}, {3, 0, 14, 9}}, {Kind::Blend, {3, 9, 14, 1}, {3, 9, 14, 1}}}},
        {"off the target: nothing", bordered(20, 10, 3), at(100.5, 10, 20, 10), {}},
        {"stretched three times: identical rows are copied, not stretched",
         bordered(20, 10, 3),
         at(0, 0, 20, 10, 1.0, 3.0),
         {{Kind::Opaque, {3, 0, 14, 10}, {3, 0, 14, 10}},
          {Kind::Opaque, {3, 0, 14, 10}, {3, 10, 14, 10}},
          {Kind::Opaque, {3, 0, 14, 10}, {3, 20, 14, 10}}}},
        {"art ending inside its last row: that row is left out where no pixel centre reaches it",
         bordered(20, 10, 3, true),
         at(0, 0.2, 20, 9.2),
         {{Kind::Opaque, {3, 0, 14, 9}, {3, 0, 14, 9}}}},
        {"scaled in width: one scaled copy",
         bordered(20, 10, 3),
         at(10, 10, 20, 10, 2.0, 2.0),
         {{Kind::Scaled, {0, 0, 20, 10}, {10, 10, 40, 20}, false}}},
    };
    // One plan serves all cases, so each call must drop the copies of the one before; the case off
    // the target expects an empty list.
    CopyPlan plan;
    for (const PlanCase& c : cases) {
        plan.plan(TextureLayout(c.pixels), c.placement);
        EXPECT_EQ(plan.copies(), c.expected) << c.name;
    }
}

} // namespace
