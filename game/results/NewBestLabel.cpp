/*
 * Builds the badge from a centred picture with a text label added after it, so the word draws on
 * top.
 */
#include "game/results/NewBestLabel.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "game/results/ResultsArt.hpp"

HALCYON_REGISTER_CLASS(keyrush::NewBestLabel, "keyrush.display.ui.gameover::NewBestLabel")

namespace keyrush {

NewBestLabel::NewBestLabel() {
    setMouseChildren(false);
    addChild(ResultsArt::centred("keyrush.display.ui.GameOverNewLabel"));
    constexpr double width = 112.0;
    label = std::make_shared<platform::TextLabel>(ResultsArt::numbers(26, ResultsArt::WHITE, width), "NEW");
    label->setName("label");
    // Half the 112 box, x = -56, brings the centred text's middle to 0.
    label->setPosition(-width / 2.0, -19.0);
    addChild(label);
}

} // namespace keyrush
