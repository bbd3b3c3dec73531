/*
 * Covers the tree operations of Container: child order, moving between parents, refused calls,
 * parent links, stage events and bounds. Nodes are held by shared pointers while the link from
 * child to parent does not own, so several tests check that both directions agree after a change.
 */
#include "platform/display/Container.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Stage.hpp"

#include "TestPictures.hpp"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace platform;

namespace {

std::shared_ptr<Container> named(const std::string& n) {
    auto c = std::make_shared<Container>();
    c->setName(n);
    return c;
}

TEST(Container, KeepsOrderAndMovesChildrenBetweenParents) {
    auto a = named("a");
    auto b = named("b");
    auto x = a->addChild(named("x"));
    auto y = a->addChild(named("y"));
    // Inserting at 0 shifts the others up, giving z, x, y. Moving z to index 2 below then gives x,
    // y, z.
    auto z = a->addChildAt(named("z"), 0);
    EXPECT_EQ(a->getChildIndex(z), 0);
    EXPECT_EQ(a->getChildIndex(x), 1);
    EXPECT_EQ(a->getChildIndex(y), 2);
    a->setChildIndex(z, 2);
    EXPECT_EQ(a->getChildAt(2), z);
    EXPECT_EQ(a->getChildByName("y"), y);
    EXPECT_EQ(a->getChildByName("nope"), nullptr);
    // A node has one parent at a time, so adding x to b also takes it out of a.
    b->addChild(x);
    EXPECT_EQ(a->numChildren(), 2);
    EXPECT_EQ(x->parent(), b.get());
    EXPECT_TRUE(b->contains(x));
    EXPECT_FALSE(a->contains(x));
    EXPECT_TRUE(a->contains(a.get()));
}

TEST(Container, RejectsMisuse) {
    auto a = named("a");
    auto child = a->addChild(named("c"));
    // Accepting this would make a cycle, in which the shared pointers keep both nodes alive
    // forever and a walk up the parents does not end.
    EXPECT_THROW(child->addChild(a), std::invalid_argument); // an ancestor
    EXPECT_THROW(a->addChild(a), std::invalid_argument);
    EXPECT_THROW(a->removeChild(named("other")), std::invalid_argument);
    EXPECT_THROW(a->removeChildAt(5), std::out_of_range);
    EXPECT_THROW(a->addChildAt(named("d"), 7), std::out_of_range);
}

TEST(Container, DestroyedParentClearsTheChildsLink) {
    auto child = named("c");
    {
        auto parent = named("p");
        parent->addChild(child);
        EXPECT_EQ(child->parent(), parent.get());
    }
    // The child outlives its parent here, so the link must be cleared or it would point at a
    // destroyed object.
    EXPECT_EQ(child->parent(), nullptr);
}

TEST(Container, StageEventsReachEveryNodeOfTheSubtree) {
    auto stage = std::make_shared<Stage>();
    auto branch = named("branch");
    auto leaf = branch->addChild(named("leaf"));
    std::vector<std::string> seen;
    for (auto node : {std::static_pointer_cast<Container>(branch), leaf}) {
        // The listener captures a plain pointer, since a shared one stored in the node's own
        // listener would keep that node alive.
        auto* raw = node.get();
        node->addEventListener(Event::ADDED_TO_STAGE, Listener(ListenerToken{raw, 1}, [&seen, raw](Event&) {
                                   seen.push_back("added " + raw->name());
                               }));
        node->addEventListener(Event::REMOVED_FROM_STAGE,
                               Listener(ListenerToken{raw, 2},
                                        [&seen, raw](Event&) { seen.push_back("removed " + raw->name()); }));
    }
    stage->addChild(branch);
    EXPECT_EQ(leaf->stage(), stage.get());
    stage->removeChild(branch);
    EXPECT_EQ(leaf->stage(), nullptr);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"added branch", "added leaf", "removed branch", "removed leaf"}));
}

TEST(Container, BoundsUniteTransformedChildren) {
    auto c = std::make_shared<Container>();
    auto bmp = c->addChild(std::make_shared<Bitmap>(solidImage(10, 20, 0xFF0000)));
    bmp->setPosition(5, 5);
    auto other = c->addChild(std::make_shared<Bitmap>(solidImage(10, 10, 0xFF0000)));
    other->setPosition(-10, 0);
    other->setScale(2);
    // The first bitmap spans x 5 to 15 and y 5 to 25, the doubled one x -10 to 10 and y 0 to 20.
    // Together they span 25 by 25 from (-10,0).
    EXPECT_EQ(c->localBounds(), (Rect{-10, 0, 25, 25}));
    c->setScaleX(2);
    EXPECT_DOUBLE_EQ(c->width(), 50);
    // Setting the width solves for the scale: 25 wanted over 25 unscaled gives 1.
    c->setWidth(25);
    EXPECT_DOUBLE_EQ(c->scaleX(), 1.0);
}

} // namespace
