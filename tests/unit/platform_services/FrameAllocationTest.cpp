/*
 * Shows that animations and timers run without heap allocation once play has settled. Each test
 * sets up its load, runs warm-up frames so that containers can grow, then reads the global
 * allocation counter before and after 600 frames. The two readings must be equal. Counters raised
 * by the callbacks prove that the measured frames did real work, as an idle loop would also
 * allocate nothing.
 */
#include "platform/core/FrameLoop.hpp"
#include "platform/time/TimerScheduler.hpp"
#include "platform/tween/TweenEngine.hpp"
#include "tests/support/AllocationCounter.hpp"
#include "tests/unit/platform_services/TweenTestNode.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace platform {
namespace {

using Node = TweenTestNode;

TEST(FrameAllocationTest, RunningAnimationsAndTimersAllocateNothingPerFrame) {
    VirtualClock clock;
    FrameLoop loop;
    TimerScheduler timers(clock);
    TweenEngine tweens;
    timers.install(loop);
    tweens.install(loop);

    std::vector<std::shared_ptr<Node>> nodes;
    for (int i = 0; i < 40; ++i) {
        nodes.push_back(std::make_shared<Node>());
    }
    int updates = 0;
    // Each group of four nodes gets one kind of load apiece: an endless swing, a sequence that
    // ends after 0.2 + 0.3 + 0.3 = 0.8 s, a 30 s move and a throw.
    for (int i = 0; i < 40; i += 4) {
        tweens.fromTo(
            nodes[i], 0.7, {{prop::rotation<Node>(), -3.0, 3.0}},
            {.ease = Ease::SineInOut, .repeat = TweenOptions::kForever, .yoyo = true, .onUpdate = [&updates] {
                 ++updates;
             }});
        tweens.sequence(nodes[i + 1])
            .to(0.3, {{prop::alpha<Node>(), 0.0}}, {.delay = 0.2, .ease = Ease::BackOut})
            .to(0.3, {{prop::alpha<Node>(), 1.0}}, {.ease = Ease::BounceOut})
            .start();
        tweens.to(nodes[i + 2], 30.0, {{prop::x<Node>(), 500.0}, {prop::y<Node>(), 20.0}});
        tweens.throwProperty(
            nodes[i + 3], prop::y<Node>(),
            ThrowOptions{
                .velocity = -1500, .resistance = 100, .minValue = -20000, .maxValue = 0, .maxDuration = 20});
    }
    // Captures bigger than any small-function buffer.
    const std::array<double, 8> big{};
    int ticks = 0;
    std::vector<std::shared_ptr<Timer>> running;
    for (const int period : {16, 108, 250, 1000}) {
        auto timer = timers.createTimer(period);
        timer->setOnTick([&ticks, big] { ticks += static_cast<int>(big.size()); });
        timer->start();
        running.push_back(timer);
    }
    // These delays lie far beyond the 11 seconds simulated here, so the calls stay pending and
    // load the scheduler throughout.
    for (int i = 0; i < 10; ++i) {
        timers.callLater(100000 + i, [big] { (void)big; });
    }

    const auto frame = [&] {
        // The timers were built on this clock while the loop takes its step as an argument, so
        // both advance by the same sixtieth of a second.
        clock.advance(1.0 / 60.0);
        loop.runFrame(1.0 / 60.0);
    };
    for (int i = 0; i < 60; ++i) {
        frame(); // the short sequences finish and are compacted away
    }
    std::size_t before = allocation_counter::count();
    auto probe = std::make_shared<Node>();
    // A counter that was not hooked in would stay constant and let the main check pass for
    // nothing, so one known allocation is made first.
    ASSERT_GT(allocation_counter::count(), before) << "the counter must see allocations";
    probe.reset();
    // Read again, as the probe itself has raised the count.
    before = allocation_counter::count();
    for (int i = 0; i < 600; ++i) {
        frame();
    }
    EXPECT_EQ(allocation_counter::count(), before);
    EXPECT_GT(ticks, 0);
    EXPECT_GT(updates, 0);
    // Ten groups with three lasting animations each; the ten short sequences ended during the
    // warm-up second.
    EXPECT_EQ(tweens.activeCount(), 30U);
}

// What a game does every few frames: bursts and fades on markers started and stopped again,
// base-class properties on derived targets, actions that fit a function's own buffer.
TEST(FrameAllocationTest, StartingAndStoppingAnimationsInSteadyPlayAllocatesNothing) {
    struct Marker : Node {
        int looks = 0;
    };
    FrameLoop loop;
    TweenEngine tweens;
    tweens.install(loop);
    std::vector<std::shared_ptr<Marker>> markers;
    for (int i = 0; i < 12; ++i) {
        markers.push_back(std::make_shared<Marker>());
    }
    // Properties of the base class are converted once, before the measured frames, and then reused
    // by every start.
    const TweenProperty<Marker> scaleX = prop::scaleX<Node>();
    const TweenProperty<Marker> scaleY = prop::scaleY<Node>();
    const TweenProperty<Marker> alpha = prop::alpha<Node>();
    // Built outside the frame because filling a vector allocates, which would be counted against
    // the engine.
    const std::vector<TweenValue<Marker>> settle{{scaleX, 1.0}, {scaleY, 1.0}};
    int completions = 0;
    int calls = 0;
    int frameNumber = 0;
    const auto frame = [&] {
        ++frameNumber;
        // Twelve is a multiple of three, so a marker meets the same branch each time its turn
        // comes, every 12 frames or 0.2 s. Markers 0, 3, 6 and 9 are stopped and restarted, 1, 4,
        // 7 and 10 get sequences, and the rest stay idle.
        auto& marker = markers[static_cast<std::size_t>(frameNumber) % markers.size()];
        if (frameNumber % 3 == 0) {
            tweens.stopTarget(marker);
            tweens.to(marker, 0.1, {{scaleX, 3.0}, {scaleY, 3.0}, {alpha, 0.0}}, {.delay = 0.1});
            // Finishes 0.1 s after its start, well before the marker is stopped again at 0.2 s, so
            // completions do get counted.
            tweens.fromTo(marker, 0.05, {{alpha, 0.9, 0.0}}, {.delay = 0.05, .onComplete = [&completions] {
                                                                  ++completions;
                                                              }});
        } else if (frameNumber % 3 == 1) {
            // Actions holding a weak reference and a pointer, as the game's do.
            std::weak_ptr<Marker> weak = marker;
            // The steps add up to 0.35 s but the marker returns after 0.2 s, so a new sequence
            // starts before the last has had time to finish.
            tweens.sequence(marker)
                .fromTo(0.15, {{scaleX, 0.8, 1.0}, {scaleY, 0.8, 1.0}})
                .call([weak, &calls] {
                    if (auto m = weak.lock()) {
                        ++m->looks;
                        ++calls;
                    }
                })
                .wait(0.05)
                .to(0.15, settle,
                    {.onStart =
                         [weak, &calls] {
                             calls += weak.expired() ? 0 : 1;
                         }})
                .start();
        }
        loop.runFrame(1.0 / 60.0);
    };
    for (int i = 0; i < 240; ++i) {
        frame(); // records and lists grow to what this play needs
    }
    const std::size_t before = allocation_counter::count();
    // These 600 frames start 200 bursts and 200 sequences, so records must be reused rather than
    // newly allocated.
    for (int i = 0; i < 600; ++i) {
        frame();
    }
    EXPECT_EQ(allocation_counter::count(), before);
    EXPECT_GT(completions, 40);
    EXPECT_GT(calls, 40);
    EXPECT_GT(tweens.activeCount(), 0U);
}

} // namespace
} // namespace platform
