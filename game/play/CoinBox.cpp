/*
 * Shows a coin count as text on a box picture that takes no mouse input; setValue keeps the exact
 * number and redraws the label.
 */
#include "game/play/CoinBox.hpp"

#include "platform/display/Bitmap.hpp"

#include <cmath>
#include <string>

namespace keyrush {

CoinBox::CoinBox() {
    setMouseEnabled(false);
    setMouseChildren(false);
    addChild(platform::Bitmap::centredOnOrigin("keyrush.display.bmp.CoinBox"));
    label = addChild(std::make_shared<platform::TextLabel>(
        platform::TextStyle::boldCentred("Comfortaa", 34.0, 0xFFFFFF, 120.0)));
    label->setPosition(-30.0, -22.0);
    setValue(0.0);
}

void CoinBox::setValue(double value) {
    value_ = value;
    // The digits come from the rounded value, the prefix from the unrounded one: 99 shows "x99"
    // and 100 shows "100".
    const auto whole = static_cast<long long>(std::llround(value));
    label->setText(value <= 99 ? "x" + std::to_string(whole) : std::to_string(whole));
}

} // namespace keyrush
