/*
 * Builds the opening picture once, in the constructor, from back to front: board, tiles, title
 * card and texts. The tiles keep to the fixed 768 by 1024 layout, while the board and card follow
 * the stage's visible top.
 */
#include "app/keyrush/StartScene.hpp"

#include "app/keyrush/StartTile.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextLabel.hpp"

namespace keyrush {

StartScene::StartScene(const platform::Stage& stage) {
    using platform::TextStyle;
    // The board covers the whole visible height, including what a tall screen shows above y = 0.
    auto board = addChild(std::make_shared<platform::Bitmap>("keyrush.display.bmp.BoardBackground"));
    board->setY(stage.visibleTop());
    board->setScaleY(stage.visibleHeight() / platform::Stage::DESIGN_HEIGHT);

    // One tile per row, from the bottom up: the first is in lane 1 at (192, 768), the last in lane
    // 2 at (384, 0). The second, in lane 3 at (576, 512), carries the marker.
    const int lanes[] = {1, 3, 0, 2};
    for (int i = 0; i < 4; ++i) {
        auto tile = addChild(std::make_shared<StartTile>(i == 1));
        tile->setPosition(lanes[i] * 192.0, 1024.0 - 256.0 * (i + 1));
    }

    auto card = addChild(std::make_shared<platform::Bitmap>("keyrush.display.bmp.TitleCard"));
    // Centres the 600 wide card: (768 - 600) / 2 = 84.
    card->setPosition((768.0 - 600.0) / 2.0, stage.visibleTop() + 60.0);

    TextStyle title;
    title.font = "Comfortaa";
    title.bold = true;
    title.size = 84;
    title.color = 0x1E1B1C;
    title.align = platform::TextAlign::Center;
    title.boxWidth = 600;
    auto label = addChild(std::make_shared<platform::TextLabel>(title, "KeyRush"));
    // The texts are children of the scene, not of the card, so the card's position is added by
    // hand.
    label->setPosition(card->x(), card->y() + 30.0);
    label->setMouseEnabled(false);

    TextStyle sub;
    sub.size = 28;
    sub.color = 0x5C5456;
    sub.align = platform::TextAlign::Center;
    sub.boxWidth = 600;
    auto hint = addChild(std::make_shared<platform::TextLabel>(sub));
    hint->setRichText("Tap the <font color='#F2705B'>tiles</font> to press them");
    hint->setPosition(card->x(), card->y() + 152.0);
    hint->setMouseEnabled(false);
}

} // namespace keyrush
