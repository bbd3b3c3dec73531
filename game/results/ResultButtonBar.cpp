/*
 * Lays out three buttons in a row symmetric about the bar's origin, all made by one helper that
 * sets the pictures, name and x. The public pointers and the child list share the same button
 * objects.
 */
#include "game/results/ResultButtonBar.hpp"

#include "framework/utils/ClassRegistry.hpp"

HALCYON_REGISTER_CLASS(keyrush::ResultButtonBar, "keyrush.display.ui.gameover::ResultButtonBar")

namespace keyrush {

namespace {
std::shared_ptr<ResultButton> makeButton(const char* name, const char* face, const char* icon, double x) {
    auto button = std::make_shared<ResultButton>(face, icon);
    button->setName(name);
    button->setX(x);
    return button;
}
} // namespace

ResultButtonBar::ResultButtonBar() {
    // Home and share mirror each other at x = -196 and 196, with play at 0 between them.
    menuBtn = makeButton("menuBtn", "keyrush.display.ui.GameOverButtonRound",
                         "keyrush.display.ui.GameOverIconHome", -SIDE_BUTTON_X);
    playBtn = makeButton("playBtn", "keyrush.display.ui.GameOverButtonPlay",
                         "keyrush.display.ui.GameOverIconPlay", 0.0);
    shareBtn = makeButton("shareBtn", "keyrush.display.ui.GameOverButtonRound",
                          "keyrush.display.ui.GameOverIconShare", SIDE_BUTTON_X);
    for (const auto& button : {menuBtn, playBtn, shareBtn}) {
        addChild(button);
    }
}

} // namespace keyrush
