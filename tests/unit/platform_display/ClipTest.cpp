/*
 * Drives a small three-look clip through direct jumps and through stage frames. The clip records
 * each onFrame call, and its parts are public, so a test can compare the current look, the visible
 * parts and the reported changes. Playing needs two things together: play() must have been called
 * and the clip must be on a stage whose enterFrame() runs.
 */
#include "platform/display/Clip.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Stage.hpp"

#include "TestPictures.hpp"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A designer-drawn element: three looks, a part per look, a named label-like part nested.
class Lamp : public Clip {
public:
    Lamp()
        : Clip(3) {
        // Looks are numbered from 1. The second part belongs to two looks, so it stays visible
        // from 2 to 3.
        off = addLookPart(std::make_shared<Bitmap>(solidImage(4, 4, 0x000000)), {1});
        on = addLookPart(std::make_shared<Bitmap>(solidImage(4, 4, 0xFFFF00)), {2, 3});
        auto holder = addChild(std::make_shared<Container>());
        auto glow = holder->addChild(std::make_shared<Container>());
        glow->setName("glow");
    }
    std::shared_ptr<Bitmap> off;
    std::shared_ptr<Bitmap> on;
    std::vector<int> seen;

protected:
    void onFrame(int f) override { seen.push_back(f); }
};

TEST(Clip, LooksShowTheirPartsAndFramesClamp) {
    auto lamp = std::make_shared<Lamp>();
    EXPECT_EQ(lamp->frame(), 1);
    EXPECT_TRUE(lamp->off->visible());
    EXPECT_FALSE(lamp->on->visible());
    lamp->gotoAndStop(2);
    EXPECT_FALSE(lamp->off->visible());
    EXPECT_TRUE(lamp->on->visible());
    lamp->gotoAndStop(99);
    EXPECT_EQ(lamp->frame(), 3);
    lamp->gotoAndStop(0);
    EXPECT_EQ(lamp->frame(), 1);
    // Holds the clamped numbers, 3 for 99 and 1 for 0. The starting look is not reported.
    EXPECT_EQ(lamp->seen, (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(lamp->totalFrames(), 3);
}

TEST(Clip, PartsAreFoundByNameAtAnyDepth) {
    auto lamp = std::make_shared<Lamp>();
    ASSERT_NE(lamp->getPart("glow"), nullptr);
    EXPECT_EQ(lamp->getPart("glow")->name(), "glow");
    EXPECT_EQ(lamp->getPart("missing"), nullptr);
}

TEST(Clip, PlayingClipOnStageAdvancesOneLookPerFrameAndWraps) {
    auto stage = std::make_shared<Stage>();
    auto lamp = stage->addChild(std::make_shared<Lamp>());
    lamp->play();
    std::vector<int> frames;
    for (int i = 0; i < 4; ++i) {
        stage->enterFrame();
        frames.push_back(lamp->frame());
    }
    // Starting from look 1, the first frame already moves to 2, and the step after 3 wraps to 1.
    EXPECT_EQ(frames, (std::vector<int>{2, 3, 1, 2}));
    lamp->stop();
    stage->enterFrame();
    EXPECT_EQ(lamp->frame(), 2);
    EXPECT_EQ(stage->playingClipCount(), 0u);
}

TEST(Clip, ClipOffStageWaitsAndStartsWhenAdded) {
    auto stage = std::make_shared<Stage>();
    auto lamp = std::make_shared<Lamp>();
    lamp->play();
    stage->enterFrame();
    // The frame that passed while the clip was off the stage is not made up later: once added, it
    // moves by one look, to 2.
    EXPECT_EQ(lamp->frame(), 1);
    stage->addChild(lamp);
    stage->enterFrame();
    EXPECT_EQ(lamp->frame(), 2);
    stage->removeChild(lamp);
    stage->enterFrame();
    EXPECT_EQ(lamp->frame(), 2);
}

} // namespace
