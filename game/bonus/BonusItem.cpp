/*
 * Shows one prize as a picture with its value below. The constructor ties one picture to each look
 * and shares a single label between them, and show picks the look and text from a wheel option.
 */
#include "game/bonus/BonusItem.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "game/bonus/BonusArt.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/TextLabel.hpp"

#include <array>
#include <string>

HALCYON_REGISTER_CLASS(keyrush::BonusItem, "keyrush.display.ui.bonus::BonusItem")

namespace keyrush {

BonusItem::BonusItem()
    : Clip(FRAMES) {
    const std::array<const char*, FRAMES> looks{"Coins1", "Coins2", "Coins3", "Notes1",
                                                "Notes2", "Notes3", "Song"};
    for (int i = 0; i < FRAMES; ++i) {
        auto art = std::make_shared<platform::Bitmap>(std::string("keyrush.display.ui.BonusPrize") +
                                                      looks.at(static_cast<std::size_t>(i)));
        art->setName("picture");
        art->setPosition(-48.0, -78.0);
        // Looks count from 1 and the array from 0, so "Notes1" at index 3 belongs to look 4.
        addLookPart(art, {i + 1});
    }
    label = std::make_shared<platform::TextLabel>(
        platform::TextStyle::boldCentred(BonusArt::DISPLAY_FACE, 34.0, BonusArt::INK, LABEL_WIDTH));
    label->setName("label");
    label->setPosition(-LABEL_WIDTH / 2.0, 22.0);
    addChild(label);
    setMouseChildren(false);
    setMouseEnabled(false);
    gotoAndStop(1);
}

void BonusItem::show(const WheelOption& option) {
    gotoAndStop(option.pictureFrame());
    // The label is emptied for a song, otherwise the value of an earlier option would stay under
    // the picture.
    label->setText(option.kind == WheelOption::Kind::Song ? std::string() : std::to_string(option.value));
}

} // namespace keyrush
