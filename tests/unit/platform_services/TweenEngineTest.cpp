/*
 * Drives the tween engine by hand through advance(), which takes seconds, and reads the animated
 * values back from plain test nodes. A tween is described by a target, a duration, property end
 * values and options; the tests cover its timing, repeats, stopping, and what happens when actions
 * change tweens or targets while the engine is advancing. Many tests use steps such as 0.125 or
 * 0.0625, which binary floating point holds exactly, so that ends of runs can be hit without
 * rounding error.
 */
#include "platform/tween/TweenEngine.hpp"
#include "tests/unit/platform_services/TweenTestNode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

using Node = TweenTestNode;
constexpr double kFrame = 1.0 / 60.0;

struct Recorder {
    std::vector<std::pair<std::string, int>> events;
    int frame = 0;
    // The returned action keeps a pointer to this Recorder, so the Recorder must stay in place
    // while the action can still be called. The frame is read when the action fires, not when
    // note() is called.
    std::function<void()> note(std::string what) {
        return [this, what] {
            events.emplace_back(what, frame);
        };
    }
};

TEST(TweenEngineTest, ToAnimatesLinearlyAndLandsOnTheEndValue) {
    TweenEngine tweens;
    auto node = std::make_shared<Node>();
    tweens.to(node, 0.5, {{prop::x<Node>(), 100.0}, {prop::alpha<Node>(), 0.0}});
    for (int i = 0; i < 15; ++i) {
        tweens.advance(kFrame);
    }
    // Fifteen frames of 1/60 s make 0.25 s, half of the duration, so x is halfway to 100 and alpha
    // halfway from 1 to 0.
    EXPECT_NEAR(node->x(), 50.0, 1e-9);
    EXPECT_NEAR(node->alpha(), 0.5, 1e-9);
    for (int i = 0; i < 15; ++i) {
        tweens.advance(kFrame);
    }
    // Compared exactly, unlike the halfway values: the last frame has to set the end value itself,
    // even though thirty additions of 1/60 can miss 0.5 by a rounding error.
    EXPECT_EQ(node->x(), 100.0);
    EXPECT_EQ(node->alpha(), 0.0);
    EXPECT_EQ(tweens.activeCount(), 0U);
}

TEST(TweenEngineTest, SequenceWithDelaysFiresActionsInOrderAtTheirFrames) {
    TweenEngine tweens;
    auto node = std::make_shared<Node>();
    Recorder rec;
    tweens.sequence(node)
        .to(0.1, {{prop::x<Node>(), 10.0}},
            {.delay = 0.05, .onStart = rec.note("a start"), .onComplete = rec.note("a done")})
        .to(0.2, {{prop::y<Node>(), 5.0}},
            {.delay = 0.1, .onStart = rec.note("b start"), .onComplete = rec.note("b done")})
        .call(rec.note("call"))
        .onComplete(rec.note("sequence done"))
        .start();
    // The tween never produces -1, so a sample that was not taken would show up in the check
    // below.
    double xAtFrame6 = -1;
    // The recorder's own frame is the loop counter, so actions fired inside advance() are stamped
    // with the current frame.
    for (rec.frame = 1; rec.frame <= 40; ++rec.frame) {
        tweens.advance(kFrame);
        if (rec.frame == 6) {
            xAtFrame6 = node->x();
        }
    }
    // a: starts 0.05 s in (frame 3), ends 0.1 s later (frame 9); b waits 0.1 s more
    // (frame 15) and runs 0.2 s (frame 27).
    const std::vector<std::pair<std::string, int>> expected{
        {"a start", 3}, {"a done", 9}, {"b start", 15}, {"b done", 27}, {"call", 27}, {"sequence done", 27}};
    EXPECT_EQ(rec.events, expected);
    // Step a runs from frame 3 to frame 9, so frame 6 is halfway to 10.
    EXPECT_NEAR(xAtFrame6, 5.0, 1e-9);
    EXPECT_EQ(node->x(), 10.0);
    EXPECT_EQ(node->y(), 5.0);
}

TEST(TweenEngineTest, ForeverYoyoAlternatesBetweenItsEnds) {
    TweenEngine tweens;
    auto node = std::make_shared<Node>();
    tweens.fromTo(node, 0.5, {{prop::rotation<Node>(), -3.0, 3.0}},
                  {.repeat = TweenOptions::kForever, .yoyo = true});
    EXPECT_EQ(node->rotation(), -3.0); // shown at its start at once
    std::vector<double> atRunEnds;
    for (int frame = 1; frame <= 400; ++frame) {
        // Four steps of 0.125 make one run of 0.5 s, so the runs end at frames 4, 8, 12 and 16.
        // The loop goes on to frame 400, a hundred runs, to show that the tween does not finish.
        tweens.advance(0.125);
        if (frame == 2) {
            EXPECT_NEAR(node->rotation(), 0.0, 1e-9);
        }
        if (frame % 4 == 0 && frame <= 16) {
            atRunEnds.push_back(node->rotation());
        }
        if (frame == 6) {
            EXPECT_NEAR(node->rotation(), 0.0, 1e-9); // half way back
        }
    }
    EXPECT_EQ(atRunEnds, (std::vector<double>{3.0, -3.0, 3.0, -3.0}));
    EXPECT_TRUE(tweens.isTweening(node));
}

TEST(TweenEngineTest, RepeatsEndOnTheRightSide) {
    struct Case {
        int repeat;
        bool yoyo;
        double end;
    };
    // The repeat count comes on top of the first run. With yoyo, one repeat goes 0 to 8 to 0 and
    // ends at the start, while two repeats end at 8 again; without yoyo every run goes from 0 to
    // 8.
    for (const Case c : {Case{0, false, 8.0}, Case{1, true, 0.0}, Case{2, true, 8.0}, Case{3, false, 8.0}}) {
        SCOPED_TRACE(c.repeat);
        TweenEngine tweens;
        auto node = std::make_shared<Node>();
        int completions = 0;
        tweens.to(node, 0.25, {{prop::x<Node>(), 8.0}},
                  {.repeat = c.repeat, .yoyo = c.yoyo, .onComplete = [&] {
                       ++completions;
                   }});
        // Each run of 0.25 s takes four steps of 0.0625. Checking before each advance proves that
        // completion comes with the very last step and not at the end of an earlier run.
        for (int i = 0; i < 4 * (c.repeat + 1); ++i) {
            EXPECT_EQ(completions, 0);
            tweens.advance(0.0625);
        }
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(node->x(), c.end);
    }
}

TEST(TweenEngineTest, FromShowsItsStartValuesDuringTheDelayAndEndsAtTheOldValues) {
    TweenEngine tweens;
    auto node = std::make_shared<Node>();
    node->setScaleX(1.0);
    tweens.from(node, 0.3, {{prop::scaleX<Node>(), 2.0}}, {.delay = 0.1, .ease = Ease::BounceOut});
    EXPECT_EQ(node->scaleX(), 2.0);
    tweens.advance(0.0625);
    EXPECT_EQ(node->scaleX(), 2.0);
    // Ten more steps bring the time to 0.6875 s, past the 0.4 s of delay plus duration. The end
    // value is the scale the node had before from() replaced it with 2.0.
    for (int i = 0; i < 10; ++i) {
        tweens.advance(0.0625);
    }
    EXPECT_EQ(node->scaleX(), 1.0);
}

TEST(TweenEngineTest, FramePropertyRoundsToWholeLooks) {
    TweenEngine tweens;
    auto node = std::make_shared<Node>();
    // The node starts at frame 1, so the way to 5 is four frames long: 1 + 4 * 0.5 = 3 and 1 + 4 *
    // 0.625 = 3.5.
    tweens.to(node, 1.0, {{prop::frame<Node>(), 5.0}});
    tweens.advance(0.5); // 3.0
    EXPECT_EQ(node->frame(), 3);
    tweens.advance(0.125); // 3.5 rounds up
    EXPECT_EQ(node->frame(), 4);
}

TEST(TweenEngineTest, StoppingOneTargetLeavesTheOthersRunning) {
    TweenEngine tweens;
    auto a = std::make_shared<Node>();
    auto b = std::make_shared<Node>();
    bool aDone = false;
    bool bDone = false;
    tweens.to(a, 1.0, {{prop::x<Node>(), 10.0}}, {.onComplete = [&] {
                  aDone = true;
              }});
    tweens.to(a, 1.0, {{prop::y<Node>(), 10.0}});
    tweens.to(b, 1.0, {{prop::x<Node>(), 10.0}}, {.onComplete = [&] {
                  bDone = true;
              }});
    tweens.advance(0.5);
    // Both tweens of a end here and its values stay halfway at 5; its onComplete must not fire,
    // because stopping is not finishing.
    tweens.stopTarget(a);
    EXPECT_FALSE(tweens.isTweening(a));
    EXPECT_TRUE(tweens.isTweening(b));
    tweens.advance(0.5);
    EXPECT_EQ(a->x(), 5.0);
    EXPECT_EQ(a->y(), 5.0);
    EXPECT_FALSE(aDone);
    EXPECT_EQ(b->x(), 10.0);
    EXPECT_TRUE(bDone);
}

TEST(TweenEngineTest, StopByHandleAndStopAllFromInsideAnAction) {
    TweenEngine tweens;
    auto a = std::make_shared<Node>();
    auto b = std::make_shared<Node>();
    const TweenHandle first = tweens.to(a, 1.0, {{prop::x<Node>(), 10.0}});
    tweens.to(a, 1.0, {{prop::y<Node>(), 10.0}});
    tweens.stop(first);
    EXPECT_FALSE(tweens.isActive(first));
    tweens.advance(0.5);
    EXPECT_EQ(a->x(), 0.0);
    EXPECT_EQ(a->y(), 5.0);
    // An action that stops everything, itself included, mid-frame.
    int later = 0;
    tweens.to(b, 0.25, {{prop::x<Node>(), 1.0}}, {.onComplete = [&] {
                  tweens.stopAll();
              }});
    tweens.to(b, 1.0, {{prop::y<Node>(), 1.0}}, {.onUpdate = [&] {
                  ++later;
              }});
    tweens.advance(0.25);
    EXPECT_EQ(tweens.activeCount(), 0U);
    // Whether the onUpdate tween still ran in the frame that stopped everything is left open. The
    // count is taken afterwards, and only further updates would be an error.
    const int updatesBefore = later;
    tweens.advance(0.25);
    EXPECT_EQ(later, updatesBefore);
}

TEST(TweenEngineTest, AnimationWhoseTargetDiedStopsWithoutTouchingIt) {
    TweenEngine tweens;
    auto node = std::make_shared<Node>();
    bool completed = false;
    int updates = 0;
    tweens.sequence(node)
        .to(0.5, {{prop::x<Node>(), 10.0}},
            {.onUpdate =
                 [&] {
                     ++updates;
                 }})
        .to(0.5, {{prop::y<Node>(), 10.0}})
        .onComplete([&] { completed = true; })
        .start();
    tweens.advance(0.1);
    // This frees the node only if the engine holds no owning reference between steps.
    node.reset(); // freed while animated: ASan reports any later access
    tweens.advance(0.1);
    // The clock is now at 1.2 s, past the full second of the sequence, so a sequence that was
    // still alive would have completed.
    tweens.advance(1.0);
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(completed);
    EXPECT_EQ(tweens.activeCount(), 0U);
}

TEST(TweenEngineTest, TargetReleasedByItsOwnActionStaysValidForThatStep) {
    TweenEngine tweens;
    auto node = std::make_shared<Node>();
    std::shared_ptr<Node>* holder = &node;
    // The action drops the test's only reference in the middle of a step, so the engine needs its
    // own for as long as the step lasts. The second advance then finds the target gone.
    tweens.to(node, 0.1, {{prop::x<Node>(), 1.0}, {prop::y<Node>(), 2.0}}, {.onUpdate = [holder] {
                  holder->reset();
              }});
    tweens.advance(0.05);
    tweens.advance(0.05);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(tweens.activeCount(), 0U);
}

TEST(TweenEngineTest, AnimationStartedByAnActionBeginsNextFrame) {
    TweenEngine tweens;
    auto node = std::make_shared<Node>();
    tweens.to(node, 0.25, {{prop::x<Node>(), 1.0}}, {.onComplete = [&] {
                  tweens.to(node, 0.5, {{prop::y<Node>(), 10.0}});
              }});
    tweens.advance(0.25);
    // The new tween gets no time from the frame that created it, so y is still 0. The next 0.25 s
    // is half of its duration and gives 5.
    EXPECT_EQ(node->y(), 0.0);
    tweens.advance(0.25);
    EXPECT_NEAR(node->y(), 5.0, 1e-9);
}

TEST(TweenEngineTest, BaseClassPropertiesWorkOnDerivedTargets) {
    struct Badge : Node {
        int extra = 0;
    };
    TweenEngine tweens;
    auto badge = std::make_shared<Badge>();
    tweens.to(badge, 0.5, {{prop::y<Node>(), 40.0}}, {.ease = Ease::BounceOut});
    tweens.advance(0.5);
    EXPECT_EQ(badge->y(), 40.0);
    // The long delay keeps this tween waiting, so the checks below also show that a tween counts
    // as active before it starts to move.
    tweens.to(badge, 1.0, {{prop::alpha<Node>(), 0.0}}, {.delay = 3.0});
    // A base pointer and a derived pointer to the same object must name the same target, both for
    // asking and for stopping.
    const std::shared_ptr<Node> asBase = badge;
    EXPECT_TRUE(tweens.isTweening(asBase));
    tweens.stopTarget(asBase);
    EXPECT_FALSE(tweens.isTweening(badge));
}

TEST(TweenEngineTest, CustomPropertyThroughAccessors) {
    TweenEngine tweens;
    struct Volume {
        double level = 0.0;
    };
    auto volume = std::make_shared<Volume>();
    const auto level = prop::custom<Volume>([](const Volume& v) { return v.level; },
                                            [](Volume& v, double value) { v.level = value; });
    tweens.to(volume, 1.0, {{level, 1.0}}, {.ease = Ease::SineOut});
    tweens.advance(0.5);
    // Sine ease-out at half time is sin(pi / 4), about 0.7071, on the way from 0 to 1.
    EXPECT_NEAR(volume->level, 0.70710678118654752, 1e-9);
}

} // namespace
} // namespace platform
