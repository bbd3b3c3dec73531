#pragma once

#include "framework/controllers/EventAdapter.hpp"
#include "framework/controllers/Updater.hpp"
#include "platform/display/Container.hpp"
#include "platform/display/Rect.hpp"
#include "platform/tween/Ease.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace halcyon {

// A container that follows the finger inside a window (its viewPort, in the parent's
// coordinates), stretches at half speed past either end, is thrown on release and shows a
// fading indicator. The container itself is the content that moves.
class ScrollView : public platform::Container {
public:
    ScrollView();

    void config(const platform::Rect& window, bool canScrollX_ = true, bool canScrollY_ = true,
                std::optional<platform::Ease> easing_ = std::nullopt, double maxDuration_ = 0.8,
                double minDuration_ = 0.3, int overshootThreshold_ = 1);
    void setCustomHeight(int height) { customHeight = height; }
    void setIndicator(std::shared_ptr<platform::DisplayObject> element) { indicator = std::move(element); }

    virtual void activate();
    virtual void deactivate();
    // The frame task.
    virtual void onUpdate();
    // A drag moved the content far enough to cancel a press inside it.
    virtual void onSelectionCancel() {}

    void scrollToInitialPosition(double duration = 0.0);
    void setCustomScrollPosition(double y);

    platform::Rect viewPort;
    bool canScrollX = true;
    bool canScrollY = true;
    std::optional<platform::Ease> easing;
    double maxDuration = 0.8;
    double minDuration = 0.3;
    int overshootThreshold = 1;
    int customHeight = -1;
    int maxYVelocity = 50000;
    int swipeLimitForCancelling = 5;
    double initialX = 0.0;
    double initialY = 0.0;
    std::shared_ptr<platform::DisplayObject> indicator;
    bool shouldUpdateIndicator = false;
    bool active = false;
    bool isScrolling = false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::uint32_t t1 = 0, t2 = 0;
    double xOffset = 0, yOffset = 0, xOverlap = 0, yOverlap = 0;
    // The vertical velocity of the last release (units per second), after the clamp.
    double lastThrowVelocity = 0.0;

    // Pointer handlers (on the whole screen while active).
    void onPointerDown(Event& event);
    void onPointerMove(Event& event);
    void onPointerUp(Event& event);

    // Position config() was given (construction position unless set).
    void setInitialPosition(double x, double y) {
        initialX = x;
        initialY = y;
    }

protected:
    [[nodiscard]] static std::uint32_t nowMs();

private:
    [[nodiscard]] platform::Point pointerInParent(const Event& event) const;
    [[nodiscard]] double contentWidth() const;
    void showIndicator();
    void fadeIndicator();
    void throwAxis(bool vertical, double velocity);
    static double follow(double p, double top, double overlap);

    TaskFunc updateTask_;
};

} // namespace halcyon
