/*
 * Builds the menus' backdrop, a stretched gradient under circles that drift left, and keeps it
 * moving. The constructor places the circles and gives each a random look and drift. Joining a
 * stage fits the gradient and schedules setEnabled, which registers update as a frame task; update
 * then passes each circle to move. The visible rectangle stored in laidOut_ links the two halves:
 * layOut writes it and move takes its left and right edges from it, so it has to be current before
 * the circles move.
 */
#include "game/menus/AnimatedBackground.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/Updater.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/time/TimerScheduler.hpp"

#include <string>

HALCYON_REGISTER_CREATABLE_CLASS(keyrush::AnimatedBackground, platform::DisplayObject,
                                 "keyrush.display.ui.decorations::AnimatedBackground")

namespace keyrush {

namespace {
constexpr double kDesignHeight = 1024.0;
constexpr double kBigSize = 360.0;
constexpr double kSmallSize = 150.0;

// Where the designer put the circles.
constexpr std::array<std::array<double, 2>, AnimatedBackground::AMOUNT_OF_BIG_CIRCLES> kBigPlaces{
    {{120, 170}, {560, 330}, {250, 620}, {690, 800}, {90, 950}}};
constexpr std::array<std::array<double, 2>, AnimatedBackground::AMOUNT_OF_SMALL_CIRCLES> kSmallPlaces{
    {{420, 90}, {700, 160}, {60, 460}, {470, 560}, {330, 880}, {620, 1000}}};

// The name joins size and look, so a big circle's third look is
// "keyrush.display.ui.BackgroundCircleBig3". Raising LOOKS therefore needs a further bitmap for
// both sizes.
std::string circleArt(bool big, int look) {
    return std::string("keyrush.display.ui.BackgroundCircle") + (big ? "Big" : "Small") +
           std::to_string(look);
}
} // namespace

// Half the width is 180 units for a big circle and 75 for a small one. The bitmaps are centred on
// the origin, so x and y are the circle's centre, which the edge tests in move rely on.
BackgroundCircle::BackgroundCircle(bool isBig, double laidOutX, double laidOutY)
    : Clip(LOOKS)
    , big(isBig)
    , halfWidth((isBig ? kBigSize : kSmallSize) / 2.0) {
    // Looks count from 1, matching the frame numbers given to gotoAndStop.
    for (int look = 1; look <= LOOKS; ++look) {
        addLookPart(platform::Bitmap::centredOnOrigin(circleArt(isBig, look)), {look});
    }
    setMouseEnabled(false);
    setMouseChildren(false);
    setPosition(laidOutX, laidOutY);
    gotoAndStop(1);
}

AnimatedBackground::AnimatedBackground() {
    setName("animatedBackground");
    setMouseEnabled(false);
    setMouseChildren(false);
    gradient_ = std::make_shared<platform::Bitmap>("keyrush.display.ui.MenuBackdrop");
    addChild(gradient_);
    for (std::size_t i = 0; i < bigCircles.size(); ++i) {
        bigCircles[i] = std::make_shared<BackgroundCircle>(true, kBigPlaces[i][0], kBigPlaces[i][1]);
        bigCircles[i]->setName("bc" + std::to_string(i + 1));
        addChild(bigCircles[i]);
    }
    for (std::size_t i = 0; i < smallCircles.size(); ++i) {
        smallCircles[i] = std::make_shared<BackgroundCircle>(false, kSmallPlaces[i][0], kSmallPlaces[i][1]);
        smallCircles[i]->setName("sc" + std::to_string(i + 1));
        addChild(smallCircles[i]);
    }
    // Runs after the circles have their laid-out positions, because the first pass also records
    // each circle's height as the one it returns to.
    for (const auto& circle : bigCircles) {
        randomizeCircle(*circle, true);
    }
    for (const auto& circle : smallCircles) {
        randomizeCircle(*circle, true);
    }
    layOut();
}

AnimatedBackground::Visible AnimatedBackground::visibleRectangle() {
    const auto& view = halcyon::ViewPort::getInstance();
    return {view.getScreenLeft(), view.getScreenWidth(), view.getScreenTop(), view.getScreenHeight()};
}

void AnimatedBackground::layOut() {
    laidOut_ = visibleRectangle();
    // Only the gradient is widened: the circles keep their size, so they are drawn one to one.
    gradient_->setPosition(laidOut_.left - 1.0, laidOut_.top);
    // The two extra units make up for the shift of one to the left: a rectangle from -100 to 868
    // gets a gradient from -101 to 869.
    gradient_->setWidth(laidOut_.width + 2.0);
    gradient_->setHeight(laidOut_.height);
}

void AnimatedBackground::onStageChanged(platform::Stage* stage) {
    Container::onStageChanged(stage);
    if (stage != nullptr) {
        layOut();
        // The wish starts out true, so joining a stage starts the drift unless setEnabled(false)
        // was called before.
        if (wantsEnabled_) {
            // Joined between frames: the frame tasks' pass in progress (a screen switch made
            // from a task) is left as it was, and drifting starts with the next pass.
            auto* timers = halcyon::Core::exists() ? halcyon::Core::getInstance().timers() : nullptr;
            // Without a scheduler there is nothing to defer to, so the drift starts at once.
            if (timers == nullptr) {
                setEnabled(true);
                return;
            }
            std::weak_ptr<AnimatedBackground> weak =
                std::static_pointer_cast<AnimatedBackground>(shared_from_this());
            // The weak pointer keeps the pending call from prolonging the backdrop's life. The
            // wish and the stage are tested again because either may have changed before the call
            // runs.
            timers->callLater(0, [weak] {
                if (auto self = weak.lock(); self && self->wantsEnabled_ && self->stage() != nullptr) {
                    self->setEnabled(true);
                }
            });
        }
    }
}

void AnimatedBackground::setEnabled(bool flag) {
    // Stored before the early return, so that setEnabled(false) also cancels a start that is still
    // waiting in callLater, when _enabled is already false.
    wantsEnabled_ = flag;
    if (flag == _enabled) {
        return;
    }
    // Needs the backdrop to be owned by a shared_ptr already, so this can't be called from the
    // constructor.
    auto self = std::static_pointer_cast<AnimatedBackground>(shared_from_this());
    const auto task = halcyon::TaskFunc::bind(self, &AnimatedBackground::update);
    if (flag) {
        halcyon::Updater::getInstance().addTask(task, self);
    } else {
        halcyon::Updater::getInstance().removeTask(task, self);
    }
    _enabled = flag;
}

void AnimatedBackground::randomizeCircle(BackgroundCircle& circle, bool initial) {
    const double r1 = random_.nextDouble();
    const double r2 = random_.nextDouble();
    if (circle.big) {
        circle.speedX = static_cast<double>(random_.nextInt(1, 2));
        // The vertical speed is a random share of the horizontal one. With r1 and r2 both 0.5, a
        // big circle at speedX 2 gets 2 * 0.75 * 0.75 = 1.125, and a small one at speedX 4 gets 4
        // * 0.75 = 3.
        circle.speedY = circle.speedX * 0.75 * (0.5 * r1 + r2);
        if (initial) {
            circle.gotoAndStop(static_cast<int>(random_.nextInt(1, BackgroundCircle::LOOKS)));
        }
    } else {
        if (initial) {
            circle.gotoAndStop(static_cast<int>(random_.nextInt(1, BackgroundCircle::LOOKS)));
        }
        circle.speedX = static_cast<double>(random_.nextInt(2, 4));
        circle.speedY = circle.speedX * (0.5 * r1 + r2);
    }
    // Taken once, on the first call. Later calls put the circle back at this height, so vertical
    // drift doesn't add up from one crossing to the next.
    if (!circle.originalYTaken) {
        circle.originalY = circle.y();
        circle.originalYTaken = true;
    }
    circle.setY(circle.originalY);
    // The speeds are subtracted in move, so a positive speedY lowers y and a negated one raises
    // it.
    if (random_.nextDouble() > 0.5) {
        circle.speedY = -circle.speedY;
    }
}

void AnimatedBackground::update(const halcyon::FrameEvent& /*event*/) {
    const double factor = halcyon::Core::exists() ? halcyon::Core::getInstance().fpsRelative : 1.0;
    const double extraHeight = halcyon::ViewPort::getInstance().getExtraHeight();
    // Checked before the circles move, so that they leave and re-enter at the new edges in the
    // same frame.
    if (visibleRectangle() != laidOut_) {
        layOut(); // the window changed
    }
    for (const auto& circle : bigCircles) {
        move(*circle, factor, extraHeight);
    }
    for (const auto& circle : smallCircles) {
        move(*circle, factor, extraHeight);
    }
}

void AnimatedBackground::move(BackgroundCircle& circle, double factor, double extraHeight) {
    circle.setX(circle.x() - circle.speedX * factor);
    circle.setY(circle.y() - circle.speedY * factor);
    // A circle has left only when its whole width is past the edge: with the left edge at 0, a big
    // one goes on until its centre is below -180.
    if (circle.x() >= laidOut_.left - circle.halfWidth) {
        return;
    }
    randomizeCircle(circle);
    // Re-enters just out of sight on the right: with a visible width of 768 from 0, a big circle's
    // centre goes to 948. Its look stays the same, since only the initial pass draws one.
    circle.setX(laidOut_.left + laidOut_.width + circle.halfWidth);
    const double span = kDesignHeight + extraHeight;
    if (circle.y() < -extraHeight) {
        circle.setY(circle.y() + random_.nextDouble() * span);
    } else if (circle.y() > kDesignHeight) {
        circle.setY(circle.y() - random_.nextDouble() * span);
    }
}

} // namespace keyrush
