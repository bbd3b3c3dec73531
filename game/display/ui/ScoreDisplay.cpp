/*
 * Shows a whole number as a row of digit pictures. setScore() matches the number of pictures to
 * the number of characters, spaces them again through layout() whenever that count changes, and
 * then gives each picture its character.
 */
#include "game/display/ui/ScoreDisplay.hpp"

#include "framework/tweens/Animations.hpp"

namespace keyrush {

ScoreDisplay::ScoreDisplay(int spacing, std::string align)
    : spacing_(spacing)
    , align_(std::move(align)) {
    setMouseEnabled(false);
    setMouseChildren(false);
    // Creates the first digit. Zero never pulses, which matters here because pulse() needs
    // shared_from_this(), unusable during construction.
    setScore(0);
}

void ScoreDisplay::setScore(int value) {
    if (value - score_ > 1 && value != 0) {
        pulse();
    }
    score_ = value;
    const std::string text = std::to_string(value);
    while (digits_.size() < text.size()) {
        digits_.push_back(addChild(std::make_shared<BitmapNumber>()));
        layout();
    }
    while (digits_.size() > text.size()) {
        removeChild(digits_.front());
        digits_.erase(digits_.begin());
        layout();
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        digits_[i]->display(text[i]);
    }
}

// With spacing 70 and three digits, centring gives -70, 0, 70; left gives 0, 70, 140; right gives
// -140, -70, 0.
void ScoreDisplay::layout() {
    const auto n = static_cast<int>(digits_.size());
    for (int i = 0; i < n; ++i) {
        double x = 0.0;
        if (align_ == ALIGN_LEFT) {
            x = spacing_ * i;
        } else if (align_ == ALIGN_RIGHT) {
            x = -spacing_ * (n - i - 1);
        } else {
            x = spacing_ * (i - (n - 1) / 2.0);
        }
        digits_[static_cast<std::size_t>(i)]->setX(x);
    }
}

void ScoreDisplay::pulse() {
    ++pulses_;
    auto self = std::static_pointer_cast<ScoreDisplay>(shared_from_this());
    using A = halcyon::Animations;
    auto& engine = A::engine();
    // An earlier pulse may still be running on the same scales.
    engine.stopTarget(self);
    engine.sequence(self)
        .fromTo(0.15, {{A::scaleX(), 0.8, 1.0}, {A::scaleY(), 0.8, 1.0}})
        .fromTo(0.15, {{A::scaleX(), 1.0, 0.8}, {A::scaleY(), 1.0, 0.8}})
        .start();
}

} // namespace keyrush
