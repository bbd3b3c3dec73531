/*
 * Checks repeating timers and delayed calls against a clock that the tests move by hand, so no
 * test waits for real time. The tests advance the clock in seconds, call step(), and then expect
 * the callbacks that fell due to have run; periods and delays are given in milliseconds. Callbacks
 * write into locals captured by reference, and the expectations read those once the step has
 * returned.
 */
#include "platform/time/TimerScheduler.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(TimerSchedulerTest, RepeatingTimerFiresOncePerPeriodWhateverTheFrameLength) {
    // 10 s / 108 ms = 92 whole periods; a long frame catches up on all of them.
    for (const double frame : {1.0 / 60.0, 1.0 / 30.0, 0.5, 10.0}) {
        SCOPED_TRACE(frame);
        VirtualClock clock;
        TimerScheduler scheduler(clock);
        auto timer = scheduler.createTimer(108);
        int ticks = 0;
        timer->setOnTick([&] { ++ticks; });
        timer->start();
        // Adding 0.5 before the truncating cast rounds to the nearest count: 1/60 gives 600 frames
        // even if the division lands just below, and a frame of 10.0 gives one.
        const int frames = static_cast<int>(10.0 / frame + 0.5);
        for (int i = 0; i < frames; ++i) {
            clock.advance(frame);
            scheduler.step();
        }
        EXPECT_EQ(ticks, 92);
        EXPECT_EQ(timer->currentCount(), 92);
    }
}

TEST(TimerSchedulerTest, TickLimitSkipsMissedPeriodsInsteadOfBursting) {
    VirtualClock clock;
    TimerScheduler scheduler(clock);
    auto timer = scheduler.createTimer(100);
    int ticks = 0;
    timer->setOnTick([&] { ++ticks; });
    timer->setMaxTicksPerStep(1);
    timer->start();
    clock.advance(1.05); // ten periods missed in one stall
    scheduler.step();
    EXPECT_EQ(ticks, 1);
    // The clock stands at 1050 ms, so the next multiple of 100 is 1100. Counting a fresh period
    // from now would give 1150, and the tick expected 50 ms later would be missing.
    EXPECT_EQ(timer->nextDueMs(), 1100); // back on the period grid, after now
    clock.advance(0.05);
    scheduler.step();
    EXPECT_EQ(ticks, 2);
}

TEST(TimerSchedulerTest, MissedPeriodsOfSeveralTimersCatchUpInDueOrder) {
    VirtualClock clock;
    TimerScheduler scheduler(clock);
    std::vector<std::string> order;
    auto a = scheduler.createTimer(30);
    auto b = scheduler.createTimer(50);
    // Labels by appending: GCC 12 warns falsely (-Wrestrict) on "x" + std::string here.
    const auto label = [](char name, std::int64_t ms) {
        return std::string(1, name).append(std::to_string(ms));
    };
    // The first label is a30, so the count must already include the current tick when the callback
    // runs. Count times period is then the tick's due time, not the 150 ms at which the step
    // happens.
    a->setOnTick([&] { order.push_back(label('a', a->currentCount() * 30)); });
    b->setOnTick([&] { order.push_back(label('b', b->currentCount() * 50)); });
    a->start();
    b->start();
    scheduler.callLater(95, [&] { order.emplace_back("call95"); });
    clock.advance(0.150);
    scheduler.step();
    // Delayed calls are merged with timer ticks by due time, hence call95 between a90 and b100. At
    // 150 both timers are due, and a, created and started first, goes first.
    EXPECT_EQ(order, (std::vector<std::string>{"a30", "b50", "a60", "a90", "call95", "b100", "a120", "a150",
                                               "b150"}));
}

TEST(TimerSchedulerTest, TimerStoppedOrDestroyedInItsTickFiresNoMore) {
    VirtualClock clock;
    TimerScheduler scheduler(clock);
    auto stopping = scheduler.createTimer(10);
    int stoppingTicks = 0;
    stopping->setOnTick([&] {
        // One second holds 100 periods of 10 ms, so stop() falls in the middle of a catch-up and
        // the remaining 98 ticks must be dropped.
        if (++stoppingTicks == 2) {
            stopping->stop();
        }
    });
    stopping->start();
    auto dying = scheduler.createTimer(10);
    int dyingTicks = 0;
    dying->setOnTick([&] {
        ++dyingTicks;
        // Destroys the timer while its own callback is running, which is why the count is raised
        // before this line.
        dying.reset();
    });
    dying->start();
    clock.advance(1.0);
    scheduler.step();
    clock.advance(1.0);
    scheduler.step();
    EXPECT_EQ(stoppingTicks, 2);
    EXPECT_EQ(dyingTicks, 1);
}

TEST(TimerSchedulerTest, CancelledDelayedCallNeverRunsOthersRunOnceWhenDue) {
    VirtualClock clock;
    TimerScheduler scheduler(clock);
    int cancelledRuns = 0;
    int keptRuns = 0;
    const auto cancelled = scheduler.callLater(7000, [&] { ++cancelledRuns; });
    const auto kept = scheduler.callLater(7000, [&] { ++keptRuns; });
    clock.advance(6.99);
    scheduler.step();
    // At 6990 ms both calls are still 10 ms away. The second cancel returns false because that
    // call is no longer pending.
    EXPECT_TRUE(scheduler.cancel(cancelled));
    EXPECT_FALSE(scheduler.cancel(cancelled));
    EXPECT_EQ(keptRuns, 0);
    clock.advance(0.02);
    scheduler.step();
    clock.advance(5.0);
    scheduler.step();
    EXPECT_EQ(cancelledRuns, 0);
    EXPECT_EQ(keptRuns, 1);
    EXPECT_FALSE(scheduler.isPending(kept));
}

TEST(TimerSchedulerTest, DelayedCallOfADisposedOwnerIsNeverCalled) {
    VirtualClock clock;
    TimerScheduler scheduler(clock);
    struct Screen {
        int calls = 0;
    };
    auto screen = std::make_shared<Screen>();
    auto survivor = std::make_shared<Screen>();
    Screen* raw = screen.get();
    // The lambda takes a raw pointer because a captured shared_ptr would keep the Screen alive,
    // and the owner would not be gone when the call falls due.
    scheduler.callLater(100, screen, [raw] { ++raw->calls; }); // would touch freed memory
    scheduler.callLater(100, survivor, [s = survivor.get()] { ++s->calls; });
    screen.reset();
    clock.advance(0.2);
    scheduler.step();
    EXPECT_EQ(survivor->calls, 1);
}

TEST(TimerSchedulerTest, CallScheduledFromACallWaitsForTheNextStep) {
    VirtualClock clock;
    TimerScheduler scheduler(clock);
    int runs = 0;
    // A std::function rather than an auto lambda, so that the body can name itself. The clock
    // stands still and the delay is 0, so running new calls within the same step would never end.
    std::function<void()> again = [&] {
        ++runs;
        scheduler.callLater(0, again);
    };
    scheduler.callLater(0, again);
    scheduler.step();
    scheduler.step();
    EXPECT_EQ(runs, 2);
}

} // namespace
} // namespace platform
