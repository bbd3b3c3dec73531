/*
 * Shows an integer as a row of digit pictures, moving BitmapNumber children between a shown list
 * and a hidden spare list. setScore() decides on a pulse while the old score is still known, grows
 * or shrinks the shown list to the number's length, then writes the characters from left to right.
 * The layout is redone after every change of length, because centred and right-aligned positions
 * depend on the digit count.
 */
#include "game/play/ScoreDisplay.hpp"

#include "framework/tweens/Animations.hpp"

namespace keyrush {

ScoreDisplay::ScoreDisplay(int spacing, std::string align)
    : spacing_(spacing)
    , align_(std::move(align)) {
    setMouseEnabled(false);
    setMouseChildren(false);
    digits_.reserve(PREPARED_DIGITS);
    spareDigits_.reserve(PREPARED_DIGITS);
    for (std::size_t i = 0; i < PREPARED_DIGITS; ++i) {
        auto digit = addChild(std::make_shared<BitmapNumber>());
        digit->setVisible(false);
        spareDigits_.push_back(digit);
    }
    // Takes one digit out of the spares. score_ is already 0, so this does not reach pulse(),
    // whose shared_from_this() needs an owner that does not exist yet during construction.
    setScore(0);
}

void ScoreDisplay::setScore(int value) {
    // Going from 5 to 6 does not pulse, 5 to 7 does, and a falling score does not.
    if (value - score_ > 1 && value != 0) {
        pulse();
    }
    score_ = value;
    const std::string text = std::to_string(value);
    while (digits_.size() < text.size()) {
        if (spareDigits_.empty()) {
            digits_.push_back(addChild(std::make_shared<BitmapNumber>()));
        } else {
            digits_.push_back(spareDigits_.back());
            spareDigits_.pop_back();
            digits_.back()->setVisible(true);
        }
        layout();
    }
    while (digits_.size() > text.size()) {
        // Kept as a hidden child where it cannot widen the shown number's bounds.
        const auto& spare = digits_.front();
        spare->setVisible(false);
        spare->setX(0.0);
        spareDigits_.push_back(spare);
        digits_.erase(digits_.begin());
        layout();
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        digits_[i]->display(text[i]);
    }
}

void ScoreDisplay::layout() {
    const auto n = static_cast<int>(digits_.size());
    for (int i = 0; i < n; ++i) {
        double x = 0.0;
        if (align_ == ALIGN_LEFT) {
            x = spacing_ * i;
        } else if (align_ == ALIGN_RIGHT) {
            x = -spacing_ * (n - i - 1);
        } else {
            // Dividing by 2.0 keeps the half step: at spacing 70, two digits stand at -35 and 35,
            // three at -70, 0 and 70.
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
    // Ends a pulse that is still running, so two sequences do not drive the same scales.
    engine.stopTarget(self);
    engine.sequence(self)
        .fromTo(0.15, {{A::scaleX(), 0.8, 1.0}, {A::scaleY(), 0.8, 1.0}})
        .fromTo(0.15, {{A::scaleX(), 1.0, 0.8}, {A::scaleY(), 1.0, 0.8}})
        .start();
}

} // namespace keyrush
