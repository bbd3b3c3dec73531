/*
 * Creates all ten digit pictures up front as children and then switches their visibility, so
 * changing the digit creates no bitmaps.
 */
#include "game/play/BitmapNumber.hpp"

#include <string>

namespace keyrush {

BitmapNumber::BitmapNumber() {
    setMouseEnabled(false);
    setMouseChildren(false);
    for (int d = 0; d < 10; ++d) {
        auto bitmap = std::make_shared<platform::Bitmap>("keyrush.display.bmp.igscore" + std::to_string(d));
        bitmap->setPosition(-OFFSET_X, -OFFSET_Y);
        bitmap->setVisible(false);
        digits_[static_cast<std::size_t>(d)] = addChild(bitmap);
    }
    display('0');
}

void BitmapNumber::display(char digit) {
    shown_ = digit;
    for (int d = 0; d < 10; ++d) {
        // For '7' only picture 7 matches; a character such as ' ' matches none, hiding all ten.
        digits_[static_cast<std::size_t>(d)]->setVisible(digit == static_cast<char>('0' + d));
    }
}

} // namespace keyrush
