/*
 * Checks that the menu background drifts, refits and stops as it should. Each test registers a new
 * AnimatedBackground with the StageUIController or lets the home screen do so, then runs frames
 * and reads the circles and the gradient straight from the object. The harness's virtual clock and
 * frame loop supply the time, so a drift or a re-entry can be worked out to the unit. A resize
 * reaches the background only when the next frame runs.
 */
#include "game/menus/AnimatedBackground.hpp"
#include "HomeHarness.hpp"
#include "framework/controllers/Updater.hpp"

namespace keyrush::testing {
namespace {

class AnimatedBackgroundTest : public HomeHarness {
protected:
    std::shared_ptr<AnimatedBackground> install() {
        auto background = std::make_shared<AnimatedBackground>();
        halcyon::StageUIController::getInstance().addBackground(background);
        return background;
    }
    // Big circles come first, then the small ones, in a fixed order, so an index taken before a
    // run of frames still names the same circle after it.
    std::vector<std::shared_ptr<BackgroundCircle>> circles(const AnimatedBackground& b) const {
        std::vector<std::shared_ptr<BackgroundCircle>> all(b.bigCircles.begin(), b.bigCircles.end());
        all.insert(all.end(), b.smallCircles.begin(), b.smallCircles.end());
        return all;
    }
};

TEST_F(AnimatedBackgroundTest, CirclesDriftTheSameDistancePerSecondAtAnyFrameRate) {
    auto background = install();
    auto all = circles(*background);
    ASSERT_EQ(all.size(), 11U);
    std::vector<double> xs;
    std::vector<double> ys;
    for (const auto& c : all) {
        xs.push_back(c->x());
        ys.push_back(c->y());
    }
    // Ten frames at 60 per second, then five at 30 per second: each sixth of a second long.
    for (const auto& [fps, n] : {std::pair{60, 10}, std::pair{30, 5}}) {
        SCOPED_TRACE(fps);
        halcyon::Core::getInstance().setFrameRate(fps);
        std::vector<double> before;
        for (const auto& c : all) {
            before.push_back(c->x());
        }
        for (int i = 0; i < n; ++i) {
            // The clock and the frame get the same step, so code that reads the time and code that
            // takes the frame's length agree.
            clock.advance(1.0 / fps);
            loop->runFrame(1.0 / fps);
        }
        for (std::size_t i = 0; i < all.size(); ++i) {
            // Circles drift left, so a larger x can only mean a re-entry, and the distance then
            // says nothing about speed.
            if (all[i]->x() > before[i]) {
                continue; // re-entered at the right on the way
            }
            // speedX is the distance covered in a sixtieth of a second. At speedX 2.0, ten short
            // frames move a circle 20 units, and so do five frames of double length.
            EXPECT_NEAR(before[i] - all[i]->x(), all[i]->speedX * 10.0, 1e-9) << all[i]->name();
        }
    }
    // The rate is held by the shared Core, so it goes back to the 60 per second that frames()
    // steps at.
    halcyon::Core::getInstance().setFrameRate(60);
    for (const auto& c : background->smallCircles) {
        EXPECT_GE(c->speedX, 2.0);
        EXPECT_LE(c->speedX, 4.0);
    }
    for (const auto& c : background->bigCircles) {
        EXPECT_GE(c->speedX, 1.0);
        EXPECT_LE(c->speedX, 2.0);
    }
}

TEST_F(AnimatedBackgroundTest, ACircleLeavingOnTheLeftReentersOnTheRightAtItsLaidOutHeight) {
    auto background = install();
    auto& circle = *background->smallCircles[0];
    const double laidOut = circle.originalY;
    const int look = circle.frame();
    // Half a unit of the circle still shows. Small circles move at least 2 units a frame, so a
    // single frame takes it right off the edge.
    circle.setX(-circle.halfWidth + 0.5);
    // Moved away from its height first, as otherwise the check below would pass even if the height
    // were never put back.
    circle.setY(laidOut + 200.0);
    frames(1);
    EXPECT_DOUBLE_EQ(circle.x(), 768.0 + circle.halfWidth);
    EXPECT_DOUBLE_EQ(circle.y(), laidOut) << "back at its laid-out height";
    EXPECT_EQ(circle.frame(), look) << "its look stays";
    // Some circles go up and some down.
    int up = 0;
    for (const auto& c : circles(*background)) {
        up += c->speedY > 0.0 ? 1 : 0;
    }
    // With 11 circles, a count strictly between 0 and 11 proves that both directions occur.
    EXPECT_GT(up, 0);
    EXPECT_LT(up, 11);
}

TEST_F(AnimatedBackgroundTest, FillsTheVisibleRectangleOfEveryWindowShapeAndFollowsAChange) {
    struct Shape {
        const char* label;
        int w;
        int h;
    };
    // Started at 3:4, then the window takes each shape in turn: the background lays itself out
    // again on the next frame.
    const Shape shapes[] = {
        {"wider than 3:4", 1600, 1000},
        {"a 9:16 phone", 1080, 1920},
        {"taller than the cap", 600, 1400},
        {"back to 3:4", 768, 1024},
    };
    auto background = install();
    frames(2);
    const auto& view = halcyon::ViewPort::getInstance();
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.label);
        resize(shape.w, shape.h);
        frames(1);
        const double left = view.getScreenLeft();
        const double right = left + view.getScreenWidth();
        const auto& gradient = background->children().front();
        // With a unit to spare on both sides, the gradient is 2 units wider than the visible
        // screen; top and height match it exactly.
        EXPECT_NEAR(gradient->x(), left - 1.0, 1e-9) << "a unit past the left edge";
        EXPECT_NEAR(gradient->x() + gradient->width(), right + 1.0, 1e-9) << "and past the right";
        EXPECT_NEAR(gradient->y(), view.getScreenTop(), 1e-9);
        EXPECT_NEAR(gradient->height(), view.getScreenHeight(), 1e-9);

        // A circle still partly in the side room drifts on; one fully off the visible left edge
        // comes back just off its right edge.
        auto& staying = *background->bigCircles[0];
        // Five units still show, and a big circle moves at most 2 a frame, so at least 3 remain
        // after the frame.
        staying.setX(left - staying.halfWidth + 5.0);
        auto& leaving = *background->smallCircles[1];
        leaving.setX(left - leaving.halfWidth + 0.5);
        frames(1);
        EXPECT_LT(staying.x(), left) << "not set out again while it still shows";
        EXPECT_DOUBLE_EQ(leaving.x(), right + leaving.halfWidth);
    }
}

TEST_F(AnimatedBackgroundTest, DisablingRemovesItsFrameTaskAndEnablingTwiceAddsOne) {
    auto background = install();
    frames(1);
    auto& updater = halcyon::Updater::getInstance();
    const std::size_t running = updater.taskCount();
    // It is already enabled here. A second task would move each circle twice a frame.
    background->setEnabled(true);
    EXPECT_EQ(updater.taskCount(), running);
    background->setEnabled(false);
    EXPECT_EQ(updater.taskCount(), running - 1);
    const double x = background->bigCircles[0]->x();
    frames(5);
    EXPECT_DOUBLE_EQ(background->bigCircles[0]->x(), x);
}

TEST_F(AnimatedBackgroundTest, MenuScreensInstallOneAndKeepIt) {
    auto home = openHome();
    auto first = halcyon::StageUIController::getInstance().getBackground();
    ASSERT_TRUE(std::dynamic_pointer_cast<AnimatedBackground>(first));
    // The second visit builds another screen, which must find the installed background and leave
    // it alone, or the circles would jump between menus.
    openHome();
    EXPECT_EQ(halcyon::StageUIController::getInstance().getBackground(), first) << "the same one drifts on";
}

} // namespace
} // namespace keyrush::testing
