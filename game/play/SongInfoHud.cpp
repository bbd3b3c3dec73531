/*
 * Sizes and places the song panel from the viewport's measurements, once, in the constructor.
 * Afterwards the text setters store their value, select the box's look and write its label, while
 * extendUpTo() changes the background alone.
 */
#include "game/play/SongInfoHud.hpp"

#include "framework/display/ViewPort.hpp"

#include <cmath>

namespace keyrush {

SongInfoHud::SongInfoHud()
    : platform::Clip(1) {
    setMouseEnabled(false);
    setMouseChildren(false);
    auto& viewport = halcyon::ViewPort::getInstance();
    const double extra = viewport.getExtraHeight();
    // A screen with no extra or offset height still grows by 15; with 120 extra and 20 offset it
    // is 140 / 4 + 15 = 50.
    const double grow = (extra + viewport.getOffsetHeight()) / 4.0 + 15.0;
    background = addChild(std::make_shared<platform::Bitmap>("keyrush.display.bmp.SongInfoBackground"));
    const auto b = background->contentBounds();
    height_ = b.height + grow;
    // Local layout from the panel's top edge; the panel grows downward and its owner moves it
    // up by the same amount.
    background->setScaleY(b.height > 0 ? height_ / b.height : 1.0);
    background->setPosition(-b.width / 2.0, 0.0);
    growth_ = grow;
    starHud = addChild(std::make_shared<StarHud>());
    starHud->setPosition(0.0, 70.0 + extra / 4.0);
    // The square root softens the growth: a relative proportion of 1.44 scales the boxes by 1.2,
    // which needs a card 520 * 1.2 + 40 = 664 wide.
    const double boxScale = std::sqrt(viewport.relativeProportion());
    // Pills scaled up for a tall screen widen the card with them, so they stay inside it.
    const double pillWidth = SongInfoBox::BOX_WIDTH * boxScale + 2.0 * PILL_MARGIN;
    if (b.width > 0 && pillWidth > b.width) {
        background->setScaleX(pillWidth / b.width);
        // The new width needs a new left edge to stay centred on x = 0.
        background->setX(-pillWidth / 2.0);
    }
    songBox = addChild(std::make_shared<SongInfoBox>());
    instrumentBox = addChild(std::make_shared<SongInfoBox>());
    scoreBox = addChild(std::make_shared<SongInfoBox>());
    // The divisors shrink down the panel, so the gaps widen too: with 330 extra the boxes sit at
    // 251, 355 and 464.
    songBox->setPosition(0.0, 240.0 + extra / 30.0);
    instrumentBox->setPosition(0.0, 322.0 + extra / 10.0);
    scoreBox->setPosition(0.0, 404.0 + extra / 5.5);
    for (auto* box : {&songBox, &instrumentBox, &scoreBox}) {
        (*box)->setScale(boxScale);
    }
    songBox->gotoAndStop(1);
    instrumentBox->gotoAndStop(2);
    scoreBox->gotoAndStop(3);
    // Writes the starting value of score_ to the label, so both agree before the first real score.
    setScore(99999);
}

// Smaller y is higher, so a localTop at or below the current top is ignored. The bottom edge stays
// put: a height of 500 with top 0 becomes 540 with top -40.
void SongInfoHud::extendUpTo(double localTop) {
    if (localTop >= top_) {
        return;
    }
    const auto b = background->contentBounds();
    height_ += top_ - localTop;
    top_ = localTop;
    background->setY(top_);
    // The scale is worked out afresh from the total height, which relies on contentBounds() giving
    // the unscaled picture size.
    background->setScaleY(b.height > 0 ? height_ / b.height : 1.0);
}

void SongInfoHud::setSong(const std::string& text) {
    song_ = text;
    songBox->gotoAndStop(1);
    songBox->label->setText(text);
}

void SongInfoHud::setInstrument(const std::string& text) {
    instrument_ = text;
    instrumentBox->gotoAndStop(2);
    instrumentBox->label->setText(text);
}

void SongInfoHud::setScore(int value) {
    score_ = value;
    scoreBox->gotoAndStop(3);
    scoreBox->label->setText(std::to_string(value));
}

} // namespace keyrush
