#pragma once

#include "framework/controllers/FrameEvent.hpp"
#include "platform/display/Clip.hpp"
#include "platform/time/Random.hpp"

#include <array>
#include <memory>

namespace platform {
class Bitmap;
}

namespace keyrush {

// One soft circle of the menus' backdrop: four looks, and the drift it was given.
class BackgroundCircle : public platform::Clip {
public:
    static constexpr int LOOKS = 4;

    BackgroundCircle(bool big, double laidOutX, double laidOutY);

    double speedX = 0.0; // units per 1/60 s
    double speedY = 0.0;
    double originalY = 0.0;
    bool originalYTaken = false;
    const bool big;
    const double halfWidth;
};

// The menus' backdrop: a gentle gradient with eleven soft circles drifting to the left at the
// same speed per second at any frame rate, each re-entering at the right edge once it has left
// on the left. It fills the screen's visible rectangle (a window wider than 3:4 shows side room
// beside the design column) and follows it when the window changes. The single background
// overlay of the loading and menu screens.
class AnimatedBackground : public platform::Container {
public:
    static constexpr int AMOUNT_OF_BIG_CIRCLES = 5;
    static constexpr int AMOUNT_OF_SMALL_CIRCLES = 6;

    AnimatedBackground();

    void setEnabled(bool flag);
    [[nodiscard]] bool enabled() const { return _enabled; }
    void randomizeCircle(BackgroundCircle& circle, bool initial = false);

    // One frame of drift.
    void update(const halcyon::FrameEvent& event);

    std::array<std::shared_ptr<BackgroundCircle>, AMOUNT_OF_BIG_CIRCLES> bigCircles;
    std::array<std::shared_ptr<BackgroundCircle>, AMOUNT_OF_SMALL_CIRCLES> smallCircles;

protected:
    void onStageChanged(platform::Stage* stage) override;

private:
    // The visible rectangle in design units.
    struct Visible {
        double left = 0.0;
        double width = 0.0;
        double top = 0.0;
        double height = 0.0;
        friend bool operator==(const Visible&, const Visible&) = default;
    };
    [[nodiscard]] static Visible visibleRectangle();
    void move(BackgroundCircle& circle, double factor, double extraHeight);
    // Fits the gradient to the visible rectangle, a unit wider on both sides so no edge shows.
    void layOut();

    std::shared_ptr<platform::Bitmap> gradient_;
    Visible laidOut_;
    platform::Random random_;
    bool _enabled = false;
    bool wantsEnabled_ = true;
};

} // namespace keyrush
