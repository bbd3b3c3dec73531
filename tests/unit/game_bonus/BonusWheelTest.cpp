/*
 * Runs a BonusWheel in the display tree frame by frame, without the bonus screen around it.
 * rotateToTarget starts the turn, onWheelSpin reports the payment, and the disc then creeps on to
 * its rest. The tests check when and where that happens, and that the options are drawn once into
 * a single picture which the spin merely rotates.
 */
#include "game/bonus/BonusWheel.hpp"

#include "game/bonus/BonusItem.hpp"
#include "game/bonus/WheelDraw.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Container.hpp"
#include "platform/display/TextLabel.hpp"
#include "tests/unit/game_menus/MenuHarness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace keyrush {
namespace {

class BonusWheelTest : public testing::MenuHarness {
protected:
    std::shared_ptr<BonusWheel> makeWheel() {
        auto wheel = std::make_shared<BonusWheel>();
        wheel->setPosition(384, 500);
        game->addChild(wheel);
        return wheel;
    }
};

TEST_F(BonusWheelTest, RestsOnThePaidOptionAndPaysHalfASecondBefore) {
    for (int index = 0; index < 8; ++index) {
        auto wheel = makeWheel();
        std::vector<double> paidAt;
        // Called at payment, not at the start. The wheel is captured by reference, since a copy of
        // the shared pointer inside the wheel's own callback would keep the wheel alive for good.
        wheel->onWheelSpin = [&] {
            paidAt.push_back(wheel->elapsed());
        };
        wheel->rotateToTarget(index);
        const double duration = WHEEL_OPTION_TABLE.at(static_cast<std::size_t>(index)).rotation;
        // Half a second beyond the turn at 60 frames per second: a turn of 6.0 s would run 360 +
        // 30 frames.
        frames(static_cast<int>(duration * 60.0) + 30);
        const std::string label = "option " + std::to_string(index + 1);
        ASSERT_FALSE(wheel->spinning()) << label;
        const double offset = WheelMotion::optionOffsetFromPointer(index, wheel->wheel->rotation());
        EXPECT_LT(std::abs(offset), 22.5) << label << " at rest " << offset << " degrees from the pointer";
        ASSERT_EQ(paidAt.size(), 1U) << label;
        // Payment can be noticed only on a frame, so it may be off by up to one frame.
        EXPECT_NEAR(paidAt.front(), duration - 0.5, 1.0 / 60.0 + 1e-9) << label;
        EXPECT_DOUBLE_EQ(wheel->pin->rotation(), 0.0) << label;
        game->removeChild(wheel);
    }
}

TEST_F(BonusWheelTest, PointerSwingsAtTheStart) {
    auto wheel = makeWheel();
    wheel->rotateToTarget(2);
    EXPECT_DOUBLE_EQ(wheel->pin->rotation(), -30.0);
    // Twelve frames are 0.2 s, halfway through the pointer's 0.4 s swing. After twenty more, at
    // about 0.53 s, it must stand at zero.
    frames(12);
    EXPECT_GT(wheel->pin->rotation(), -30.0);
    EXPECT_LT(wheel->pin->rotation(), 0.0);
    frames(20);
    EXPECT_DOUBLE_EQ(wheel->pin->rotation(), 0.0);
}

TEST_F(BonusWheelTest, OptionClipsShowTheirPrizeAndTheDiscIsDrawnOncePerSetOfOptions) {
    auto wheel = makeWheel();
    EXPECT_EQ(wheel->discPictureDraws(), 1);
    // Works on a copy of the table and turns the option at index 4 into the song; its value of 0
    // has to show as no text.
    WheelOptions options = WHEEL_OPTION_TABLE;
    options.at(4).kind = WheelOption::Kind::Song;
    options.at(4).value = 0;
    wheel->setOptions(options);
    EXPECT_EQ(wheel->discPictureDraws(), 2);
    struct Expect {
        int frame;
        const char* label;
    };
    const std::array<Expect, 8> expected{{{1, "30"},
                                          {4, "2000"},
                                          {1, "50"},
                                          {3, "100"},
                                          {WheelOption::SONG_FRAME, ""},
                                          {4, "6500"},
                                          {1, "150"},
                                          {6, "9000"}}};
    for (std::size_t i = 0; i < 8; ++i) {
        const auto item = std::dynamic_pointer_cast<BonusItem>(
            wheel->wheel->getChildByName("option" + std::to_string(i + 1)));
        ASSERT_NE(item, nullptr) << i;
        EXPECT_EQ(item->frame(), expected.at(i).frame) << "option " << i + 1;
        EXPECT_EQ(item->label->text(), expected.at(i).label) << "option " << i + 1;
    }
    // Spinning turns the one picture; nothing is drawn into it again.
    const int labelDraws = wheel->options.at(0)->label->rasterizations();
    wheel->rotateToTarget(0);
    frames(400);
    EXPECT_EQ(wheel->discPictureDraws(), 2);
    EXPECT_EQ(wheel->options.at(0)->label->rasterizations(), labelDraws);
    EXPECT_TRUE(wheel->discPicture->visible());
    EXPECT_FALSE(wheel->options.at(0)->visible());
}

} // namespace
} // namespace keyrush
