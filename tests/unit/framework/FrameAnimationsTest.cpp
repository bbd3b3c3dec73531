/*
 * Steps ScaleTo and Countdown frame by frame and checks the values they write to a container or
 * label. Both run as Updater tasks that belong to the current screen, so the fixture switches to
 * an empty screen before each test. Time is counted in frames of 1/60 s, which makes every
 * expected value a matter of frame arithmetic.
 */
#include "framework/tweens/SimpleTween.hpp"

#include "Harness.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/controllers/NavigationController.hpp"
#include "framework/utils/Countdown.hpp"
#include "platform/display/TextLabel.hpp"

namespace halcyon {
namespace {

class CountingScreen : public Screen {};

class FrameAnimationsTest : public testing::Harness {
protected:
    void SetUp() override {
        Harness::SetUp();
        NavigationController::getInstance().switchScreen<CountingScreen>();
    }
    // Calls the Updater directly instead of the harness's frames(), so the virtual clock stands
    // still and progress comes from the number of calls.
    void pass(int n = 1) {
        for (int i = 0; i < n; ++i) {
            Updater::getInstance().onEnterFrame({});
        }
    }
};

// 0.15 s at 60 frames a second is 9 frames, so the first one adds 0.3 / 9. The tween still runs
// after 8 and lands on exactly 1.3 at the ninth, where its task is paused rather than removed.
TEST_F(FrameAnimationsTest, ScaleToTakesNineFramesForPointFifteenSeconds) {
    auto target = std::make_shared<platform::Container>();
    ScaleTo tween(target, 0.15, 1.0, 1.3);
    pass(3);
    EXPECT_EQ(target->scaleX(), 1.0); // idle until started
    tween.start();
    pass(1);
    EXPECT_NEAR(target->scaleX(), 1.0 + 0.3 / 9, 1e-9);
    EXPECT_EQ(target->scaleX(), target->scaleY());
    pass(7);
    EXPECT_TRUE(tween.isRunning);
    pass(1);
    EXPECT_FALSE(tween.isRunning);
    EXPECT_EQ(target->scaleX(), 1.3);
    EXPECT_TRUE(Updater::getInstance().isPaused(tween.task));
}

TEST_F(FrameAnimationsTest, DelayHoldsTheValueAndRestartBeginsAgain) {
    auto target = std::make_shared<platform::Container>();
    // The delay is 3 frames and the movement 6. Until the delay is over the start value 2.0 is not
    // applied, so the scale stays at 1.0. Frame 4 is one step into the movement: 2 - 1/6 = 1.83.
    // Time is kept in accumulated, which starts at minus the delay, and a second start() puts it
    // back there.
    ScaleTo tween(target, 0.1, 2.0, 1.0, 0.05);
    tween.start();
    pass(2);
    EXPECT_EQ(target->scaleX(), 1.0); // still in its delay
    pass(2);
    EXPECT_GT(target->scaleX(), 1.8); // moving from 2 towards 1
    EXPECT_LT(target->scaleX(), 2.0);
    tween.start();
    EXPECT_NEAR(tween.accumulated, -0.05, 1e-12);
    pass(12);
    EXPECT_EQ(target->scaleX(), 1.0);
    EXPECT_FALSE(tween.isRunning);
}

TEST_F(FrameAnimationsTest, TweenTaskGoesWithItsScreenAndAGoneTargetIsHarmless) {
    auto target = std::make_shared<platform::Container>();
    auto tween = std::make_unique<ScaleTo>(target, 1.0, 1.0, 0.0);
    tween->start();
    target.reset();
    pass(2); // must not touch the freed target
    // Losing the target does not remove the task; the screen switch below does.
    EXPECT_EQ(Updater::getInstance().taskCount(), 1U);
    NavigationController::getInstance().switchScreen<CountingScreen>();
    EXPECT_EQ(Updater::getInstance().taskCount(), 0U);
    tween.reset();
}

TEST_F(FrameAnimationsTest, CountdownShowsHoursMinutesSecondsAndFinishesOnce) {
    auto label = std::make_shared<platform::TextLabel>();
    int completions = 0;
    Countdown countdown(label, TimeSpan::fromHours(25), [&] { ++completions; });
    countdown.start();
    pass(1);
    // One frame off 25 hours leaves 24:59:59.98, and the hour part 24 wraps to 00.
    EXPECT_EQ(label->text(), "00:59:59"); // hours wrap at 24
    auto shortLabel = std::make_shared<platform::TextLabel>();
    Countdown shortOne(shortLabel, TimeSpan(50), [&] { ++completions; });
    shortOne.start();
    pass(2);
    // About 16.67 ms remain after two frames, so the label already reads zero one frame before the
    // callback runs.
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(shortLabel->text(), "00:00:00");
    pass(1); // 3 frames of 16.67 ms
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(label->text(), "00:59:59"); // 66 ms off 25 hours
    pass(3);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(shortOne.running()); // reaching zero leaves the flag set
}

TEST_F(FrameAnimationsTest, CountdownStopThenStartRestarts) {
    auto label = std::make_shared<platform::TextLabel>();
    Countdown countdown(label, TimeSpan::fromSeconds(10));
    countdown.start();
    countdown.start(); // already running: one task
    EXPECT_EQ(Updater::getInstance().taskCount(), 1U);
    pass(60);
    EXPECT_EQ(label->text(), "00:00:09");
    countdown.stop();
    EXPECT_FALSE(countdown.running());
    EXPECT_EQ(Updater::getInstance().taskCount(), 0U);
    pass(60);
    EXPECT_EQ(label->text(), "00:00:09");
    // Starting again resumes from the 9 seconds left rather than from 10, which is why another 60
    // frames give 8.
    countdown.start();
    pass(60);
    EXPECT_EQ(label->text(), "00:00:08");
}

} // namespace
} // namespace halcyon
