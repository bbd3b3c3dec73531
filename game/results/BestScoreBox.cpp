/*
 * Builds the best score display once, in its constructor; the owning screen later sets the text
 * and shows or hides the badge through the public members.
 */
#include "game/results/BestScoreBox.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "game/results/ResultsArt.hpp"

HALCYON_REGISTER_CLASS(keyrush::BestScoreBox, "keyrush.display.ui.gameover::BestScoreBox")

namespace keyrush {

BestScoreBox::BestScoreBox() {
    setMouseChildren(false);
    addChild(ResultsArt::centred("keyrush.display.ui.GameOverBestScoreBox"));
    bestScoreText =
        std::make_shared<platform::TextLabel>(ResultsArt::numbers(38, ResultsArt::INK, TEXT_WIDTH), "0");
    bestScoreText->setName("bestScoreText");
    // Right of the trophy, in the rest of the pill.
    bestScoreText->setPosition(-TEXT_WIDTH / 2.0 + 30.0, -25.0);
    addChild(bestScoreText);
    newLabel = std::make_shared<NewBestLabel>();
    newLabel->setName("newLabel");
    newLabel->setPosition(LABEL_X, LABEL_Y);
    newLabel->setRotation(12.0);
    // Added last, so the badge draws over the number and the trophy art.
    addChild(newLabel);
}

} // namespace keyrush
