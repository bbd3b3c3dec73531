#include "platform/app/FramePacer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using platform::FramePacer;

namespace {

// A clock that moves when the frame works or sleeps (sleeps overshoot like real ones) and a
// microsecond on every reading, as a spinning wait sees it.
struct FakeTime {
    double now = 10.0;
    double sleepOvershoot = 0.0015;
    int sleeps = 0;
};

FramePacer pacerOn(FakeTime& t, double fps) {
    return FramePacer(
        fps,
        [&t] {
            t.now += 1e-6;
            return t.now;
        },
        [&t](double s) {
            ++t.sleeps;
            t.now += s + t.sleepOvershoot;
        });
}

TEST(FramePacer, HoldsFramesToTheirDeadlinesWithoutDrift) {
    for (const double fps : {60.0, 30.0}) {
        FakeTime t;
        auto pacer = pacerOn(t, fps);
        const double start = t.now;
        constexpr int frames = 600;
        for (int i = 0; i <= frames; ++i) {
            (void)pacer.beginFrame();
            t.now += 0.004; // the frame's work
        }
        const auto f = pacer.figures();
        EXPECT_EQ(f.intervals, static_cast<std::uint64_t>(frames));
        // The frames keep the rate over the whole run: sleeping short and spinning leaves no
        // drift from the overshooting sleeps.
        EXPECT_NEAR(t.now - 0.004 - start, frames / fps, 1e-4) << fps;
        EXPECT_NEAR(f.medianMs, 1000.0 / fps, 0.1) << fps;
        EXPECT_LT(f.maxMs, 1000.0 / fps + 0.1) << fps;
    }
}

TEST(FramePacer, SpinsOnlyAsLongAsSleepsAreSeenToOvershoot) {
    struct Case {
        const char* label;
        double overshoot;
        double spinAtMost;
    };
    for (const Case c : {Case{"an idle machine", 0.00005, 0.0004}, Case{"a busy one", 0.0015, 0.0026},
                         Case{"sleeps far off", 0.006, FramePacer::MAX_SPIN_SECONDS}}) {
        FakeTime t;
        t.sleepOvershoot = c.overshoot;
        auto pacer = pacerOn(t, 60.0);
        for (int i = 0; i <= 300; ++i) {
            (void)pacer.beginFrame();
            t.now += 0.004;
        }
        EXPECT_LE(pacer.spinSeconds(), c.spinAtMost + 1e-9) << c.label;
        EXPECT_GE(pacer.spinSeconds(), std::min(c.overshoot, FramePacer::MAX_SPIN_SECONDS)) << c.label;
        // Still on time: no frame late by more than what sleeps overshoot beyond the spin.
        EXPECT_LT(pacer.figures().p99Ms, 1000.0 / 60.0 + 0.1) << c.label;
    }
}

TEST(FramePacer, ALongFrameMovesTheScheduleInsteadOfRushingTheNextOnes) {
    FakeTime t;
    auto pacer = pacerOn(t, 60.0);
    (void)pacer.beginFrame();
    t.now += 0.1; // a hitch of six frames
    const double late = pacer.beginFrame();
    EXPECT_NEAR(late, 0.1, 1e-4);
    std::vector<double> after;
    for (int i = 0; i < 5; ++i) {
        t.now += 0.001;
        after.push_back(pacer.beginFrame());
    }
    // The first frame after it may come half a step early, never a burst of zero-length frames.
    for (const double gap : after) {
        EXPECT_GT(gap, 0.5 / 60.0 - 1e-9);
    }
    EXPECT_NEAR(after.back(), 1.0 / 60.0, 1e-4);
}

TEST(FramePacer, LeavesTheWaitingToAMatchingVerticalSync) {
    FakeTime t;
    auto pacer = pacerOn(t, 60.0);
    EXPECT_TRUE(pacer.refreshMatches(60));
    EXPECT_TRUE(pacer.refreshMatches(59));
    EXPECT_FALSE(pacer.refreshMatches(144));
    EXPECT_FALSE(pacer.refreshMatches(120));
    EXPECT_FALSE(pacer.refreshMatches(0));
    pacer.setPresentPaces(true);
    for (int i = 0; i < 100; ++i) {
        (void)pacer.beginFrame();
        t.now += 1.0 / 60.0; // the frame's work, then a present that waits for the display
    }
    EXPECT_EQ(t.sleeps, 0);
    EXPECT_TRUE(pacer.presentPaces());
    EXPECT_NEAR(pacer.figures().medianMs, 1000.0 / 60.0, 0.1);
}

TEST(FramePacer, TakesOverWhenThePresentSaysItWaitsButDoesNot) {
    // Renderers that report vertical sync and return at once (SDL's software renderer), and
    // one that stops waiting later (a hidden window on some compositors).
    struct Case {
        const char* label;
        int waitingFrames;
    };
    for (const Case c : {Case{"never waits", 0}, Case{"stops waiting after 200 frames", 200}}) {
        FakeTime t;
        auto pacer = pacerOn(t, 60.0);
        pacer.setPresentPaces(true);
        constexpr int frames = 600;
        const double start = t.now;
        for (int i = 0; i <= frames; ++i) {
            (void)pacer.beginFrame();
            t.now += i < c.waitingFrames ? 1.0 / 60.0 : 0.003;
        }
        EXPECT_FALSE(pacer.presentPaces()) << c.label;
        // Only the frames timed before the pacer took over ran short.
        EXPECT_GT(t.now - start, (frames - FramePacer::CHECK_FRAMES) / 60.0) << c.label;
        EXPECT_NEAR(pacer.figures().medianMs, 1000.0 / 60.0, 0.1) << c.label;
    }
}

} // namespace
