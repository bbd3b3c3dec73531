#include "game/results/SongNamePlate.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "game/results/ResultsArt.hpp"

HALCYON_REGISTER_CLASS(keyrush::SongNamePlate, "keyrush.display.ui.gameover::SongNamePlate")

namespace keyrush {

SongNamePlate::SongNamePlate() {
    setMouseChildren(false);
    addChild(ResultsArt::centred("keyrush.display.ui.GameOverTitlePlate"));
    auto style = ResultsArt::numbers(TEXT_SIZE, ResultsArt::WHITE, TEXT_WIDTH);
    style.minSize = MIN_TEXT_SIZE; // a long title shrinks, then ends in an ellipsis
    songName = std::make_shared<platform::TextLabel>(style);
    songName->setName("songName");
    addChild(songName);
    setTitle("");
}

void SongNamePlate::setTitle(const std::string& title) {
    songName->setText(title);
    // The plate's shadow sits below it: the text is a little above the art's centre.
    songName->setPosition(-TEXT_WIDTH / 2.0, -21.0);
}

} // namespace keyrush
