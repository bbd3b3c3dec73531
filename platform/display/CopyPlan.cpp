/*
 * Finds the whole target pixels a quad covers and cuts that area into rectangle copies. plan()
 * clips the quad to the target, then takes one route: a fill for a one-colour layout, a single
 * scaled copy when the width is stretched, addSpans() when both axes are one to one, or planRows()
 * when only the height is stretched. planRows() in turn hands repeated rows to addSpans() and
 * makes scaled copies of the mixed ones. Copies gather in one list, which plan() clears first, so
 * a result lasts only until the next call.
 */
#include "platform/display/CopyPlan.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Positions come from products of doubles; a centre that lands on an edge within this much is
// taken as on it.
constexpr double EDGE_SLACK = 1e-7;

// A scale this close to 1 drifts by at most a hundredth of a pixel over 10,000 pixels, so texels
// can be copied without stretching.
bool isOneToOne(double pixelsPerTexel) {
    return std::abs(pixelsPerTexel - 1.0) < 1e-6;
}

int clampInt(int v, int lo, int hi) {
    return std::max(lo, std::min(v, hi));
}

} // namespace

// Start 2.5 and length 3 give first 2 and end 5, so pixels 2, 3 and 4 are drawn. Both ends round
// the same way, so quads sharing an edge neither overlap nor leave a gap. Clamping happens before
// the cast because a far-off position might not fit an int; limit must not be negative.
CopyPlan::Range CopyPlan::covered(double start, double length, int limit) {
    // Pixel i is drawn when start <= i + 0.5 < start + length.
    const double first = std::ceil(start - 0.5 - EDGE_SLACK);
    const double end = std::ceil(start + length - 0.5 - EDGE_SLACK);
    Range r;
    r.first = static_cast<int>(std::clamp(first, 0.0, static_cast<double>(limit)));
    r.end = static_cast<int>(std::clamp(end, 0.0, static_cast<double>(limit)));
    return r;
}

void CopyPlan::add(Kind kind, Rect source, Rect target, bool opaqueSource) {
    // Callers may pass sizes that clipping has reduced to nothing; those are dropped here.
    if (target.w > 0 && target.h > 0) {
        copies_.push_back({kind, source, target, opaqueSource});
    }
}

void CopyPlan::plan(const TextureLayout& layout, const Placement& p) {
    copies_.clear();
    // Zero and negative scales plan nothing, which also keeps the division by pixelsPerTexelY in
    // planRows() valid.
    if (layout.width() <= 0 || layout.height() <= 0 || p.pixelsPerTexelX <= 0.0 || p.pixelsPerTexelY <= 0.0) {
        return;
    }
    const Range cols = covered(p.x, p.texelsWide * p.pixelsPerTexelX, p.targetWidth);
    const Range rows = covered(p.y, p.texelsHigh * p.pixelsPerTexelY, p.targetHeight);
    if (cols.end <= cols.first || rows.end <= rows.first) {
        return;
    }
    if (layout.solidColor()) {
        add(Kind::Fill, {}, {cols.first, rows.first, cols.end - cols.first, rows.end - rows.first},
            !p.translucent && layout.solidAlpha() == 255);
        return;
    }
    if (!isOneToOne(p.pixelsPerTexelX)) {
        // Stretched in width: one scaled copy of the whole picture, clipped by the target.
        const int tw = std::min(layout.width(), static_cast<int>(std::ceil(p.texelsWide - EDGE_SLACK)));
        const int th = std::min(layout.height(), static_cast<int>(std::ceil(p.texelsHigh - EDGE_SLACK)));
        // The target rectangle stays unclipped, since cutting it would change the stretch ratio.
        // With x -3.2 and 10 texels at scale 2, ax is -3 and dw is 20, so part of it lies left of
        // the target.
        const auto ax = static_cast<int>(std::ceil(p.x - 0.5 - EDGE_SLACK));
        const auto ay = static_cast<int>(std::ceil(p.y - 0.5 - EDGE_SLACK));
        const auto dw =
            static_cast<int>(std::ceil(p.x + p.texelsWide * p.pixelsPerTexelX - 0.5 - EDGE_SLACK)) - ax;
        const auto dh =
            static_cast<int>(std::ceil(p.y + p.texelsHigh * p.pixelsPerTexelY - 0.5 - EDGE_SLACK)) - ay;
        add(Kind::Scaled, {0, 0, tw, th}, {ax, ay, dw, dh}, layout.opaque() && !p.translucent);
        return;
    }
    // The texel under the centre of the first visible column: with p.x at -3 and cols.first at 0
    // this is 3, as texels 0 to 2 fall off the left.
    const int sourceX =
        clampInt(static_cast<int>(std::floor(cols.first + 0.5 - p.x + EDGE_SLACK)), 0, layout.width() - 1);
    Range c = cols;
    // Stops the columns where the layout ends: 10 texels read from 3 onwards fill at most 7
    // pixels.
    c.end = std::min(c.end, c.first + (layout.width() - sourceX));

    if (isOneToOne(p.pixelsPerTexelY)) {
        const int srcY = clampInt(static_cast<int>(std::floor(rows.first + 0.5 - p.y + EDGE_SLACK)), 0,
                                  layout.height() - 1);
        const int n = std::min(rows.end - rows.first, layout.height() - srcY);
        addSpans(layout, p, c, sourceX, rows.first, srcY, n);
        return;
    }
    planRows(layout, p, c, sourceX, rows.first, rows.end - rows.first);
}

// Walks the target rows downwards while growing either a block of exact rows or a band of mixed
// ones. Each branch flushes the other run first, so at most one is open and copies come out in
// target order.
void CopyPlan::planRows(const TextureLayout& layout, const Placement& p, const Range& cols, int sourceX,
                        int dstY, int rows) {
    // Each target row either repeats one source row exactly (nearest sampling, or linear sampling
    // between identical rows) or mixes two different ones. Runs of exact rows are copied one to
    // one from identical source rows; mixed rows are stretched together as one band.
    const int last = layout.height() - 1;
    int blockDst = 0;
    int blockSrc = 0;
    int blockLen = 0;
    int bandDst = 0;
    int bandLen = 0;
    int bandLo = 0;
    int bandHi = 0;
    const int w = cols.end - cols.first;
    auto flushBlock = [&] {
        if (blockLen > 0) {
            addSpans(layout, p, cols, sourceX, blockDst, blockSrc, blockLen);
            blockLen = 0;
        }
    };
    auto flushBand = [&] {
        if (bandLen > 0) {
            bool opaque = !p.translucent;
            // A single source row that is not opaque across all the columns used makes the whole
            // band blend.
            for (int y = bandLo; opaque && y <= bandHi; ++y) {
                const TextureLayout::Row& r = layout.row(y);
                opaque = r.opaqueLeft <= sourceX && r.opaqueRight >= sourceX + w;
            }
            add(Kind::Scaled, {sourceX, bandLo, w, bandHi - bandLo + 1}, {cols.first, bandDst, w, bandLen},
                opaque);
            bandLen = 0;
        }
    };
    for (int j = dstY; j < dstY + rows; ++j) {
        // Centre of the target row in source rows. With p.y 0 and scale 2, row 3 gives t = 1.75:
        // nearest sampling takes row 1, linear sampling mixes rows 1 and 2.
        const double t = (j + 0.5 - p.y) / p.pixelsPerTexelY;
        int row = 0;
        bool exact = true;
        int lo = 0;
        int hi = 0;
        if (!p.smooth) {
            row = clampInt(static_cast<int>(std::floor(t)), 0, last);
        } else {
            const int r0 = static_cast<int>(std::floor(t - 0.5));
            lo = clampInt(r0, 0, last);
            hi = clampInt(r0 + 1, 0, last);
            exact = layout.sameRows(lo, hi);
            row = lo;
        }
        if (exact) {
            flushBand();
            // A block is copied one to one, so it can grow only if the source row after it looks
            // like the wanted one. If rows 4 to 6 look the same, row 7 differs and runStart()
            // gives 4, eight target rows showing them become blocks of 3, 3 and 2.
            const bool extends = blockLen > 0 && blockSrc + blockLen <= last &&
                                 layout.sameRows(blockSrc + blockLen, row) && blockDst + blockLen == j;
            if (extends) {
                ++blockLen;
            } else {
                flushBlock();
                blockDst = j;
                blockSrc = layout.runStart(row);
                blockLen = 1;
            }
        } else {
            flushBlock();
            if (bandLen == 0) {
                bandDst = j;
                bandLo = lo;
                bandHi = hi;
            }
            bandLo = std::min(bandLo, lo);
            bandHi = std::max(bandHi, hi);
            ++bandLen;
        }
    }
    flushBlock();
    flushBand();
}

// Groups equal neighbouring rows and cuts each group by its Row: texels outside clearLeft to
// clearRight are skipped, and those within opaqueLeft to opaqueRight can be copied without
// blending.
void CopyPlan::addSpans(const TextureLayout& layout, const Placement& p, const Range& cols, int sourceX,
                        int dstY, int srcY, int rows) {
    const int sx0 = sourceX;
    const int sx1 = sourceX + (cols.end - cols.first);
    auto target = [&](int sx, int sy, int w, int h) {
        return Rect{cols.first + (sx - sourceX), dstY + (sy - srcY), w, h};
    };
    auto blend = [&](int from, int to, int sy, int h) {
        from = std::max(from, sx0);
        to = std::min(to, sx1);
        if (to > from) {
            add(Kind::Blend, {from, sy, to - from, h}, target(from, sy, to - from, h));
        }
    };
    // Short stretches of rows are blended together over the union of what they show.
    int shortStart = -1;
    int shortLeft = 0;
    int shortRight = 0;
    auto flushShort = [&](int end) {
        if (shortStart >= 0) {
            blend(shortLeft, shortRight, shortStart, end - shortStart);
            shortStart = -1;
        }
    };
    int y = srcY;
    const int yEnd = srcY + rows;
    while (y < yEnd) {
        const TextureLayout::Row& r = layout.row(y);
        int next = y + 1;
        while (next < yEnd && layout.row(next) == r) {
            ++next;
        }
        const int h = next - y;
        const bool empty = r.clearRight <= r.clearLeft || r.clearRight <= sx0 || r.clearLeft >= sx1;
        if (empty) {
            // Closing the run here keeps the pending blend from stretching over rows that show
            // nothing.
            flushShort(y);
        } else if (p.translucent || h < MIN_SPLIT_ROWS) {
            if (shortStart < 0) {
                shortStart = y;
                shortLeft = r.clearLeft;
                shortRight = r.clearRight;
            }
            // Rows showing 2 to 8 and 5 to 12 are blended together as 2 to 12.
            shortLeft = std::min(shortLeft, r.clearLeft);
            shortRight = std::max(shortRight, r.clearRight);
        } else {
            flushShort(y);
            // With columns 0 to 20, clear bounds 3 to 17 and opaque bounds 5 to 15, this blends 3
            // to 5, copies 5 to 15 and blends 15 to 17.
            const int ol = std::max(r.opaqueLeft, sx0);
            const int orr = std::min(r.opaqueRight, sx1);
            if (orr > ol) {
                blend(r.clearLeft, ol, y, h);
                add(Kind::Opaque, {ol, y, orr - ol, h}, target(ol, y, orr - ol, h));
                blend(orr, r.clearRight, y, h);
            } else {
                blend(r.clearLeft, r.clearRight, y, h);
            }
        }
        y = next;
    }
    flushShort(yEnd);
}

} // namespace platform
