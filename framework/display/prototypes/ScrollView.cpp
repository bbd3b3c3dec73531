/*
 * Moves its content inside a window by finger. activate() puts three pointer handlers on the stage
 * and a frame task in the Updater, and deactivate() takes them off again. A press records the grab
 * offset and the overlaps, moves place the content and keep two earlier samples, and the release
 * turns the older sample into a velocity for the throw engine. Each axis rests between the
 * window's start minus its overlap and the window's start, so config() has to set the window
 * before any of this runs.
 */
#include "framework/display/prototypes/ScrollView.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/controllers/Updater.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "platform/display/Stage.hpp"
#include "platform/time/TimerScheduler.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

HALCYON_REGISTER_CLASS(halcyon::ScrollView, "halcyon.display.prototypes::ScrollView")

namespace halcyon {

namespace {
constexpr double kResistance = 300.0;
// On a move, the pair of samples shifts once the older one is over this age, so a release measures
// speed over a short stretch of the drag instead of the whole of it.
constexpr std::uint32_t kSampleAgeMs = 50;
} // namespace

ScrollView::ScrollView() = default;

// The container's current position becomes the one scrollToInitialPosition() returns to, so place
// the content before calling this.
void ScrollView::config(const platform::Rect& window, bool canScrollX_, bool canScrollY_,
                        std::optional<platform::Ease> easing_, double maxDuration_, double minDuration_,
                        int overshootThreshold_) {
    viewPort = window;
    canScrollX = canScrollX_;
    canScrollY = canScrollY_;
    easing = easing_;
    maxDuration = maxDuration_;
    minDuration = minDuration_;
    overshootThreshold = overshootThreshold_;
    initialX = x();
    initialY = y();
}

// Cut to 32 bits: differences between two readings stay right even when the counter wraps. Without
// a Core or timers every reading is 0, and so is the elapsed time.
std::uint32_t ScrollView::nowMs() {
    if (Core::exists()) {
        if (auto* timers = Core::getInstance().timers()) {
            return static_cast<std::uint32_t>(timers->nowMs());
        }
    }
    return 0;
}

platform::Point ScrollView::pointerInParent(const Event& event) const {
    const platform::Point stagePoint{event.stageX, event.stageY};
    if (auto* p = parent()) {
        return p->globalToLocal(stagePoint);
    }
    return stagePoint;
}

double ScrollView::contentWidth() const {
    return width();
}

void ScrollView::activate() {
    // -1 means no height was set: the first activation then fixes the present height, cut to a
    // whole number. Content that grows later needs setCustomHeight().
    if (customHeight == -1) {
        customHeight = static_cast<int>(height());
    }
    if (active) {
        return;
    }
    isScrolling = false;
    active = true;
    // The indicator is used only when more than half a window is hidden: in a window 400 high,
    // content of 600 gets none and content of 601 does.
    shouldUpdateIndicator = (customHeight - viewPort.height) > viewPort.height / 2.0;
    if (indicator) {
        indicator->setVisible(false);
        indicator->setAlpha(0.0);
    }
    auto self = std::static_pointer_cast<ScrollView>(shared_from_this());
    auto& events = EventManager::getInstance();
    if (const auto& stage = Core::getInstance().stage()) {
        events.addEventListener(stage, Event::MOUSE_DOWN,
                                EventCallback::bind(self, &ScrollView::onPointerDown), self);
        events.addEventListener(stage, Event::MOUSE_MOVE,
                                EventCallback::bind(self, &ScrollView::onPointerMove), self);
        events.addEventListener(stage, Event::MOUSE_UP, EventCallback::bind(self, &ScrollView::onPointerUp),
                                self);
    }
    // Built once and kept, so deactivate() removes the same task that was added. The lambda holds
    // a raw pointer, because a shared one inside the view's own member would keep the view alive.
    if (!updateTask_) {
        updateTask_ = TaskFunc::guarded(self, [raw = self.get()](const FrameEvent&) { raw->onUpdate(); });
    }
    Updater::getInstance().addTask(updateTask_, self);
}

void ScrollView::deactivate() {
    if (!active) {
        return;
    }
    active = false;
    isScrolling = false;
    auto self = std::static_pointer_cast<ScrollView>(shared_from_this());
    auto& events = EventManager::getInstance();
    if (const auto& stage = Core::getInstance().stage()) {
        events.removeEventListener(stage, Event::MOUSE_DOWN,
                                   EventCallback::bind(self, &ScrollView::onPointerDown));
        events.removeEventListener(stage, Event::MOUSE_MOVE,
                                   EventCallback::bind(self, &ScrollView::onPointerMove));
        events.removeEventListener(stage, Event::MOUSE_UP,
                                   EventCallback::bind(self, &ScrollView::onPointerUp));
    }
    Updater::getInstance().removeTask(updateTask_, self);
}

void ScrollView::onPointerDown(Event& event) {
    auto self = shared_from_this();
    // Catches content that is still being thrown; otherwise the tween and the finger would both
    // set its position.
    Animations::engine().stopTarget(self);
    const auto p = pointerInParent(event);
    x1 = x2 = x();
    y1 = y2 = y();
    // Keeps the grabbed point under the finger: pressed at 500 with the content at 120, the offset
    // is 380, and a move to 530 puts the content at 150.
    xOffset = p.x - x();
    yOffset = p.y - y();
    // The part of the content that doesn't fit. It is 0 for content smaller than the window, which
    // makes both ends of the range the same point.
    xOverlap = std::max(0.0, contentWidth() - viewPort.width);
    yOverlap = std::max(0.0, customHeight - viewPort.height);
    isScrolling = true;
    t1 = t2 = nowMs();
}

// Halves the distance past either end. With top 100 and overlap 300 the range is -200 to 100: a
// wanted 140 becomes 120, and a wanted -260 becomes -230.
double ScrollView::follow(double p, double top, double overlap) {
    if (p > top) {
        return (p + top) * 0.5;
    }
    if (p < top - overlap) {
        return (p + top - overlap) * 0.5;
    }
    return p;
}

void ScrollView::onPointerMove(Event& event) {
    if (!isScrolling) {
        return;
    }
    showIndicator();
    const auto p = pointerInParent(event);
    if (canScrollX) {
        setX(follow(p.x - xOffset, viewPort.x, xOverlap));
    }
    if (canScrollY) {
        setY(follow(p.y - yOffset, viewPort.y, yOverlap));
    }
    // The distance is taken from the newer sample, not from the press. It must be checked before
    // the samples shift below, which sets y1 to the current y.
    if (std::fabs(y() - y1) > swipeLimitForCancelling || std::fabs(x() - x1) > swipeLimitForCancelling) {
        onSelectionCancel();
    }
    const std::uint32_t now = nowMs();
    // With a press at 0 ms and moves at 60, 70 and 80 ms, the first two moves shift the samples
    // and the third does not, so a release measures from the sample of 60 ms.
    if (now - t2 > kSampleAgeMs) {
        x2 = x1;
        y2 = y1;
        t2 = t1;
        x1 = x();
        y1 = y();
        t1 = now;
    }
}

void ScrollView::onPointerUp(Event&) {
    if (!isScrolling) {
        return;
    }
    isScrolling = false;
    const double dt = static_cast<double>(nowMs() - t2) / 1000.0;
    const auto velocityOf = [&](double moved) {
        // No movement returns early, so the division below never meets 0 / 0. With no time elapsed
        // the speed counts as infinite and is cut to maxYVelocity, which limits both axes; 40
        // units in 0.05 s give 800.
        if (moved == 0.0) {
            return 0.0;
        }
        double v = dt > 0.0 ? moved / dt : std::copysign(std::numeric_limits<double>::infinity(), moved);
        if (std::fabs(v) > maxYVelocity) {
            v = std::copysign(static_cast<double>(maxYVelocity), v);
        }
        return v;
    };
    const double vy = canScrollY ? velocityOf(y() - y2) : 0.0;
    const double vx = canScrollX ? velocityOf(x() - x2) : 0.0;
    if (vy != 0.0 || vx != 0.0) {
        showIndicator();
    }
    // Runs for a velocity of 0 too, so that content let go while stretched past an end is still
    // handed to the engine with its limits.
    if (canScrollY) {
        throwAxis(true, vy);
    }
    if (canScrollX) {
        throwAxis(false, vx);
    }
}

void ScrollView::throwAxis(bool vertical, double velocity) {
    auto self = std::static_pointer_cast<platform::DisplayObject>(shared_from_this());
    std::weak_ptr<ScrollView> weak = std::static_pointer_cast<ScrollView>(shared_from_this());
    platform::ThrowOptions options;
    options.velocity = velocity;
    options.resistance = kResistance;
    options.minValue = vertical ? viewPort.y - yOverlap : viewPort.x - xOverlap;
    options.maxValue = vertical ? viewPort.y : viewPort.x;
    options.minDuration = minDuration;
    options.maxDuration = maxDuration;
    options.overshoot = overshootThreshold;
    if (vertical) {
        // The weak pointer keeps a waiting callback from holding the view alive. Only the vertical
        // throw fades the indicator, which tracks y alone.
        options.onComplete = [weak] {
            if (auto view = weak.lock()) {
                view->fadeIndicator();
            }
        };
    }
    lastThrowVelocity = vertical ? velocity : lastThrowVelocity;
    Animations::engine().throwProperty(self, vertical ? Animations::y() : Animations::x(),
                                       std::move(options));
}

void ScrollView::showIndicator() {
    if (!indicator || !shouldUpdateIndicator) {
        return;
    }
    // A fade-out under way would otherwise pull the alpha down again while the content is being
    // dragged.
    Animations::engine().stopTarget(indicator);
    if (indicator->alpha() != 1.0) {
        indicator->setVisible(true);
        Animations::engine().to<platform::DisplayObject>(indicator, 0.3, {{Animations::alpha(), 1.0}});
    }
}

void ScrollView::fadeIndicator() {
    if (!indicator || !shouldUpdateIndicator) {
        return;
    }
    Animations::engine().stopTarget(indicator);
    std::weak_ptr<platform::DisplayObject> weak = indicator;
    platform::TweenOptions options;
    options.onComplete = [weak] {
        if (auto i = weak.lock()) {
            i->setVisible(false);
        }
    };
    Animations::engine().to<platform::DisplayObject>(indicator, 0.6, {{Animations::alpha(), 0.0}},
                                                     std::move(options));
}

void ScrollView::onUpdate() {
    if (shouldUpdateIndicator && indicator && yOverlap > 0.0) {
        // Progress is 0 at the top and 1 at the bottom: with a window at 100, 400 high, and
        // overlap 300, y = -50 gives 0.5 and the indicator goes to 300. A zero overlap is excluded
        // above because it divides here.
        const double progress = -(y() - viewPort.y) / yOverlap;
        indicator->setY(viewPort.y + viewPort.height * progress);
    }
}

void ScrollView::scrollToInitialPosition(double duration) {
    auto self = std::static_pointer_cast<platform::DisplayObject>(shared_from_this());
    Animations::engine().stopTarget(self);
    // Ends a drag in progress, so the next pointer move doesn't pull the content away again.
    isScrolling = false;
    if (duration <= 0.0) {
        setPosition(initialX, initialY);
        return;
    }
    Animations::engine().to<platform::DisplayObject>(
        self, duration, {{Animations::x(), initialX}, {Animations::y(), initialY}});
}

void ScrollView::setCustomScrollPosition(double value) {
    // Worked out afresh because there may have been no press yet. It is never negative, which
    // keeps the bounds of the clamp in the order std::clamp requires.
    yOverlap = std::max(0.0, customHeight - viewPort.height);
    setY(std::clamp(value, viewPort.y - yOverlap, viewPort.y));
}

} // namespace halcyon
