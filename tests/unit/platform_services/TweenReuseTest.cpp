// Finished tween records are reused: a new tween must not see anything of an earlier life,
// and whatever a finished or stopped tween's actions held is let go at once.
#include "platform/tween/TweenEngine.hpp"
#include "tests/unit/platform_services/TweenTestNode.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace platform {
namespace {

using Node = TweenTestNode;

TEST(TweenReuseTest, AReusedRecordRunsOnlyItsNewSteps) {
    TweenEngine tweens;
    auto first = std::make_shared<Node>();
    auto second = std::make_shared<Node>();
    int firstDone = 0;
    int firstSteps = 0;
    const TweenHandle firstHandle =
        tweens.sequence(first)
            .to(0.25, {{prop::x<Node>(), 10.0}, {prop::y<Node>(), 10.0}, {prop::alpha<Node>(), 0.0}})
            .call([&] { ++firstSteps; })
            .to(0.25, {{prop::rotation<Node>(), 90.0}},
                {.onComplete =
                     [&] {
                         ++firstSteps;
                     }})
            .onComplete([&] { ++firstDone; })
            .start();
    tweens.advance(0.5);
    ASSERT_EQ(firstDone, 1);
    ASSERT_EQ(tweens.spareCount(), 1U);

    const TweenHandle secondHandle = tweens.to(second, 0.5, {{prop::scaleX<Node>(), 3.0}});
    EXPECT_EQ(tweens.spareCount(), 0U) << "the finished record is taken again";
    EXPECT_NE(secondHandle, firstHandle);
    EXPECT_FALSE(tweens.isActive(firstHandle));
    tweens.stop(firstHandle); // names the finished tween, not what its record does now
    EXPECT_TRUE(tweens.isActive(secondHandle));
    tweens.advance(0.25);
    EXPECT_DOUBLE_EQ(second->scaleX(), 2.0);
    tweens.advance(0.25);
    EXPECT_DOUBLE_EQ(second->scaleX(), 3.0);
    EXPECT_FALSE(tweens.isTweening(second)) << "one step, not the three of the record's last life";
    tweens.advance(1.0);
    EXPECT_EQ(second->x(), 0.0);
    EXPECT_EQ(second->y(), 0.0);
    EXPECT_EQ(second->alpha(), 1.0);
    EXPECT_EQ(second->rotation(), 0.0);
    EXPECT_EQ(firstDone, 1);
    EXPECT_EQ(firstSteps, 2);
    EXPECT_EQ(first->rotation(), 90.0);
}

// A single step takes the smallest spare, a chain the largest: single steps in between
// leave a long chain's room for the next long chain.
TEST(TweenReuseTest, SingleStepsLeaveTheLongestChainsRoomForChains) {
    TweenEngine tweens;
    auto node = std::make_shared<Node>();
    auto chain = tweens.sequence(node);
    for (int i = 0; i < 7; ++i) {
        chain.wait(0.01).call([] {});
    }
    chain.start();
    tweens.to(node, 0.01, {{prop::x<Node>(), 1.0}});
    tweens.advance(1.0);
    ASSERT_EQ(tweens.spareCount(), 2U);

    tweens.to(node, 0.01, {{prop::y<Node>(), 1.0}});
    ASSERT_EQ(tweens.spareCount(), 1U);
    const auto left = tweens.takePropertyTween();
    EXPECT_EQ(left->stepSlots(), 14U) << "the chain's record is still spare";
}

TEST(TweenReuseTest, FinishedAndStoppedTweensLetGoOfTheirActionsAtOnce) {
    struct Case {
        const char* name;
        bool stopInstead;
    };
    for (const Case c : {Case{"finished", false}, Case{"stopped", true}}) {
        TweenEngine tweens;
        auto node = std::make_shared<Node>();
        auto held = std::make_shared<int>(0);
        tweens.sequence(node)
            .to(0.5, {{prop::x<Node>(), 1.0}},
                {.onStart = [held] {},
                 .onUpdate =
                     [held] {
                     }})
            .call([held] {})
            .onComplete([held] {})
            .start();
        ASSERT_GT(held.use_count(), 1) << c.name;
        if (c.stopInstead) {
            tweens.advance(0.25);
            tweens.stopTarget(node);
        } else {
            tweens.advance(1.0);
        }
        EXPECT_EQ(held.use_count(), 1) << c.name;
        EXPECT_EQ(tweens.spareCount(), 1U) << c.name;
    }
}

// Something an action holds, whose end starts one tween and stops another.
struct Tripwire {
    TweenEngine* tweens = nullptr;
    std::shared_ptr<Node> restart;
    std::shared_ptr<Node> halt;
    ~Tripwire() {
        tweens->to(restart, 1.0, {{prop::y<Node>(), 4.0}});
        tweens->stopTarget(halt);
    }
};

TEST(TweenReuseTest, ActionsLetGoOfWhileRecordsAreRetiredMayStartAndStopTweens) {
    TweenEngine tweens;
    auto node = std::make_shared<Node>();
    auto restart = std::make_shared<Node>();
    auto halt = std::make_shared<Node>();
    tweens.to(halt, 1.0, {{prop::x<Node>(), 8.0}});
    {
        auto wire = std::make_shared<Tripwire>();
        wire->tweens = &tweens;
        wire->restart = restart;
        wire->halt = halt;
        tweens.to(node, 0.5, {{prop::x<Node>(), 1.0}}, {.onComplete = [wire] {
                  }});
    }
    tweens.advance(0.5); // node's tween ends; its action goes, and the tripwire with it
    EXPECT_EQ(node->x(), 1.0);
    EXPECT_FALSE(tweens.isTweening(halt));
    EXPECT_DOUBLE_EQ(halt->x(), 4.0);
    EXPECT_TRUE(tweens.isTweening(restart));
    tweens.advance(0.5);
    EXPECT_DOUBLE_EQ(restart->y(), 2.0);
    EXPECT_DOUBLE_EQ(halt->x(), 4.0);
}

// A class whose Node part does not sit at its start, and a deep line of classes below it.
struct Padding {
    virtual ~Padding() = default;
    double pad[5] = {};
};
struct Offset : Padding, Node {};
struct Level1 : Offset {};
struct Level2 : Level1 {};
struct Level3 : Level2 {};
struct Level4 : Level3 {};

TEST(TweenReuseTest, BaseClassPropertiesReachTheirPartOfADerivedTarget) {
    TweenEngine tweens;
    auto offset = std::make_shared<Offset>();
    const TweenProperty<Offset> x = prop::x<Node>();
    tweens.to(offset, 1.0, {{x, 10.0}, {TweenProperty<Offset>(prop::alpha<Node>()), 0.0}});
    tweens.advance(0.5);
    EXPECT_DOUBLE_EQ(offset->x(), 5.0);
    EXPECT_DOUBLE_EQ(offset->alpha(), 0.5);
    for (const double p : offset->pad) {
        EXPECT_EQ(p, 0.0);
    }

    // Five conversions: more than the chain of casts holds, so the property nests.
    auto deep = std::make_shared<Level4>();
    const TweenProperty<Level4> y = TweenProperty<Level3>(
        TweenProperty<Level2>(TweenProperty<Level1>(TweenProperty<Offset>(prop::y<Node>()))));
    EXPECT_EQ(y.get(*deep), 0.0);
    tweens.fromTo(deep, 1.0, {{y, 2.0, 6.0}});
    EXPECT_DOUBLE_EQ(deep->y(), 2.0);
    tweens.advance(0.5);
    EXPECT_DOUBLE_EQ(deep->y(), 4.0);
    EXPECT_DOUBLE_EQ(y.get(*deep), 4.0);
    y.setter()(*deep, 7.0);
    EXPECT_DOUBLE_EQ(y.getter()(*deep), 7.0);
    EXPECT_EQ(deep->x(), 0.0);
}

} // namespace
} // namespace platform
