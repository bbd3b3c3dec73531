/*
 * Runs NumberTween against a label that records every text, calling the Updater by hand for each
 * frame. The step is the difference divided by the number of frames, rounded towards positive
 * infinity, so counting up and counting down behave differently. A tween is over when finished()
 * is true, and its task has then left the Updater.
 */
#include "framework/utils/NumberTween.hpp"

#include "FrameworkTest.hpp"
#include "framework/Core.hpp"

#include <vector>

namespace halcyon {
namespace {

using testing::FrameworkTest;

struct FakeLabel {
    virtual ~FakeLabel() = default;
    std::vector<std::string> texts;
    void setText(const std::string& t) { texts.push_back(t); }
};

struct RecordingSounds : SoundEffects {
    std::vector<std::string> played;
    // The path is copied into a string because a string_view may not outlive the call.
    void play(std::string_view path) override { played.emplace_back(path); }
};

TEST_F(FrameworkTest, CountsZeroToHundredInTwelveFramesOfNine) {
    auto label = std::make_shared<FakeLabel>();
    auto tween = std::make_shared<NumberTween>(label, 0, 100);
    int completions = 0;
    tween->setCallbacks([&] { ++completions; });
    tween->start();
    EXPECT_DOUBLE_EQ(tween->duration(), 0.2);
    // 0.2 s is 12 frames, and 100 / 12 = 8.33 is rounded up to 9. Eleven steps give 99 and a
    // twelfth would give 108, but the last text is the end value 100.
    EXPECT_EQ(tween->step(), 9);
    int frames = 0;
    // The cap of 100 ends the loop even if the task is never removed.
    while (Updater::getInstance().taskCount() > 0 && frames < 100) {
        Updater::getInstance().onEnterFrame({});
        ++frames;
    }
    EXPECT_EQ(frames, 12);
    EXPECT_EQ(completions, 1);
    ASSERT_EQ(label->texts.size(), 13U);
    EXPECT_EQ(label->texts[0], "9");
    EXPECT_EQ(label->texts[10], "99");
    EXPECT_EQ(label->texts.back(), "100");
}

TEST_F(FrameworkTest, AboveTheLimitFinishesDuringStart) {
    auto label = std::make_shared<FakeLabel>();
    auto tween = std::make_shared<NumberTween>(label, 0, 150000);
    int completions = 0;
    tween->setCallbacks([&] { ++completions; });
    // The callback runs inside start(), so it has to be set before this call.
    tween->start();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(label->texts, std::vector<std::string>{"150K"});
    EXPECT_EQ(Updater::getInstance().taskCount(), 0U);
}

TEST_F(FrameworkTest, CountingDownRoundsTheStepUpAndSoundsEverySeventhFrame) {
    auto sounds = std::make_shared<RecordingSounds>();
    Core::getInstance().setSoundEffects(sounds);
    auto label = std::make_shared<FakeLabel>();
    auto tween = std::make_shared<NumberTween>(label, 2000, 0, 0.2, 2.0);
    tween->setSoundEffect("assets/ui-sounds/ping.mp3");
    tween->start();
    EXPECT_DOUBLE_EQ(tween->duration(), 2.0);
    EXPECT_EQ(tween->step(), -16); // -16.67 rounded towards positive infinity
    for (int i = 0; i < 14; ++i) {
        Updater::getInstance().onEnterFrame({});
    }
    EXPECT_EQ(sounds->played.size(), 2U); // frames 7 and 14
    // At 16 a step, covering 2000 takes 125 steps, more than the 120 frames in 2 s, so the loop
    // waits for finished() instead of a fixed count.
    while (!tween->finished()) {
        Updater::getInstance().onEnterFrame({});
    }
    EXPECT_EQ(label->texts.back(), "0");
    EXPECT_EQ(Updater::getInstance().taskCount(), 0U);
}

TEST_F(FrameworkTest, LabelGoneMidCountIsHarmless) {
    auto label = std::make_shared<FakeLabel>();
    auto tween = std::make_shared<NumberTween>(label, 0, 100);
    tween->start();
    label.reset();
    // Twenty frames are more than the 12 this count needs, and it must reach its end without a
    // label.
    for (int i = 0; i < 20; ++i) {
        Updater::getInstance().onEnterFrame({});
    }
    EXPECT_TRUE(tween->finished());
}

} // namespace
} // namespace halcyon
