/*
 * Checks the matrix arithmetic alone first, then as display nodes use it. A table of transforms
 * fixes the order of scale, rotation and translation, and single cases cover products, inverses
 * and rectangles. The last two tests build small Container trees and convert points between local
 * and global space, which covers how parent transforms combine and whether a stored world matrix
 * is renewed after a change.
 */
#include "platform/display/Affine.hpp"
#include "platform/display/Container.hpp"

#include <gtest/gtest.h>

using platform::Affine;
using platform::Container;
using platform::Point;

namespace {

struct MapCase {
    double x, y, sx, sy, rot;
    Point in;
    Point out;
};

class TransformMaps : public ::testing::TestWithParam<MapCase> {};

TEST_P(TransformMaps, MapsPointAsScaleThenRotateThenTranslate) {
    const MapCase c = GetParam();
    const Point p = Affine::fromTransform(c.x, c.y, c.sx, c.sy, c.rot).apply(c.in);
    EXPECT_NEAR(p.x, c.out.x, 1e-9);
    EXPECT_NEAR(p.y, c.out.y, 1e-9);
}

// The row with 5, 5, 2, 1, 90 tells the orders apart: (1,1) scales to (2,1), turns to (-1,2) and
// moves to (4,7), while turning before scaling would end at (3,6). The 450 row shows that an angle
// past a full turn acts as 90.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransformMaps,
    ::testing::Values(MapCase{0, 0, 1, 1, 0, {3, 4}, {3, 4}}, MapCase{10, 20, 1, 1, 0, {3, 4}, {13, 24}},
                      MapCase{0, 0, 2, 3, 0, {3, 4}, {6, 12}},
                      // clockwise on a y-down screen: +x turns to +y
                      MapCase{0, 0, 1, 1, 90, {1, 0}, {0, 1}}, MapCase{0, 0, 1, 1, 180, {1, 2}, {-1, -2}},
                      MapCase{0, 0, 1, 1, -90, {1, 0}, {0, -1}}, MapCase{0, 0, 1, 1, 450, {1, 0}, {0, 1}},
                      // scale applies before rotation
                      MapCase{5, 5, 2, 1, 90, {1, 1}, {4, 7}},
                      MapCase{0, 0, 1, 1, 45, {1, 0}, {0.7071067811865476, 0.7071067811865476}}));

TEST(Affine, RightAnglesAreExact) {
    const Affine m = Affine::fromTransform(0, 0, 1, 1, 90);
    // Compared exactly, because the cosine of pi/2 computed in doubles is about 6e-17 and not 0,
    // so plain trigonometry would fail here.
    EXPECT_EQ(m.a, 0.0);
    EXPECT_EQ(m.b, 1.0);
    EXPECT_EQ(m.c, -1.0);
    EXPECT_EQ(m.d, 0.0);
}

TEST(Affine, ProductAppliesRightOperandFirst) {
    const Affine t = Affine::translation(10, 0);
    const Affine s = Affine::scaling(2, 2);
    EXPECT_EQ((t * s).apply({1, 1}), (Point{12, 2}));
    EXPECT_EQ((s * t).apply({1, 1}), (Point{22, 2}));
}

TEST(Affine, InverseUndoesTransform) {
    const Affine m = Affine::fromTransform(12, -7, 1.5, 0.25, 33);
    const Point p = m.inverted().apply(m.apply({3.5, -9}));
    EXPECT_NEAR(p.x, 3.5, 1e-9);
    EXPECT_NEAR(p.y, -9, 1e-9);
}

TEST(Affine, DegenerateInverseMapsNothingInside) {
    // A zero scale has no inverse. A non-finite x cannot lie between finite left and right edges,
    // so a hit test finds nothing inside.
    const Affine m = Affine::scaling(0, 1).inverted();
    EXPECT_FALSE(std::isfinite(m.apply({1, 1}).x));
}

TEST(Affine, MapRectGivesBoundingBoxOfRotatedRect) {
    // The corners land on (0,0), (0,100), (-50,0) and (-50,100), so width and height swap and the
    // box starts at x = -50.
    const platform::Rect r = Affine::fromTransform(0, 0, 1, 1, 90).mapRect({0, 0, 100, 50});
    EXPECT_NEAR(r.x, -50, 1e-9);
    EXPECT_NEAR(r.y, 0, 1e-9);
    EXPECT_NEAR(r.width, 50, 1e-9);
    EXPECT_NEAR(r.height, 100, 1e-9);
}

TEST(DisplayTransforms, NestedLocalToGlobalComposesParents) {
    auto outer = std::make_shared<Container>();
    auto inner = outer->addChild(std::make_shared<Container>());
    outer->setPosition(100, 50);
    outer->setRotation(90);
    inner->setPosition(10, 0);
    inner->setScale(2);
    // (1,0) in inner -> (12,0) in outer -> rotated (0,12) -> (100,62)
    const Point g = inner->localToGlobal({1, 0});
    EXPECT_NEAR(g.x, 100, 1e-9);
    EXPECT_NEAR(g.y, 62, 1e-9);
    const Point back = inner->globalToLocal(g);
    EXPECT_NEAR(back.x, 1, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
}

TEST(DisplayTransforms, CachedWorldMatrixFollowsParentAndReparenting) {
    auto a = std::make_shared<Container>();
    auto b = std::make_shared<Container>();
    auto child = a->addChild(std::make_shared<Container>());
    a->setX(10);
    EXPECT_EQ(child->localToGlobal({0, 0}).x, 10);
    a->setX(30); // parent moved after the child's matrix was cached
    EXPECT_EQ(child->localToGlobal({0, 0}).x, 30);
    child->setX(1);
    EXPECT_EQ(child->localToGlobal({0, 0}).x, 31);
    b->setX(500);
    // Adding to b takes the child from a but keeps its local x of 1, giving 500 + 1. After the
    // removal only that 1 is left.
    b->addChild(child);
    EXPECT_EQ(child->localToGlobal({0, 0}).x, 501);
    b->removeChild(child);
    EXPECT_EQ(child->localToGlobal({0, 0}).x, 1);
}

} // namespace
