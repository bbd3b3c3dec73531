/*
 * Draws the coin counter: a picture centred on the object's own position with a bold white count
 * over it, deaf to the pointer.
 */
#include "game/display/ui/CoinBox.hpp"

#include "platform/display/Bitmap.hpp"

#include <cmath>
#include <string>

namespace keyrush {

CoinBox::CoinBox() {
    setMouseEnabled(false);
    setMouseChildren(false);
    auto box = addChild(std::make_shared<platform::Bitmap>("keyrush.display.bmp.CoinBox"));
    const auto b = box->contentBounds();
    box->setPosition(-b.width / 2.0, -b.height / 2.0);
    platform::TextStyle style;
    style.font = "Comfortaa";
    style.bold = true;
    style.size = 34.0;
    style.color = 0xFFFFFF;
    style.align = platform::TextAlign::Center;
    style.boxWidth = 120.0;
    label = addChild(std::make_shared<platform::TextLabel>(style));
    label->setPosition(-30.0, -22.0);
    setValue(0.0);
}

// The prefix test uses the unrounded value: 99 reads "x99", 100 reads "100", and 99.4 already
// loses the "x" though it rounds to 99.
void CoinBox::setValue(double value) {
    value_ = value;
    const auto whole = static_cast<long long>(std::llround(value));
    label->setText(value <= 99 ? "x" + std::to_string(whole) : std::to_string(whole));
}

} // namespace keyrush
