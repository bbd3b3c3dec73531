#include "game/display/ui/gameover/SongNamePlate.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "game/display/ui/gameover/ResultsArt.hpp"

HALCYON_REGISTER_CLASS(keyrush::SongNamePlate, "keyrush.display.ui.gameover::SongNamePlate")

namespace keyrush {

SongNamePlate::SongNamePlate() {
    setMouseChildren(false);
    addChild(ResultsArt::centred("keyrush.display.ui.GameOverTitlePlate"));
    songName =
        std::make_shared<platform::TextLabel>(ResultsArt::numbers(TEXT_SIZE, ResultsArt::WHITE, TEXT_WIDTH));
    songName->setName("songName");
    addChild(songName);
    setTitle("");
}

void SongNamePlate::setTitle(const std::string& title) {
    // Measured at its natural width first.
    auto style = ResultsArt::numbers(TEXT_SIZE, ResultsArt::WHITE, 0.0);
    songName->setStyle(style);
    songName->setText(title);
    // Text does not shrink quite in proportion to its size: a few tries settle it.
    for (int tries = 0; tries < 4; ++tries) {
        const double natural = songName->contentBounds().width;
        if (natural <= TEXT_WIDTH) {
            break;
        }
        style.size *= TEXT_WIDTH / natural * 0.99;
        songName->setStyle(style);
    }
    style.boxWidth = TEXT_WIDTH;
    songName->setStyle(style);
    // The plate's shadow sits below it: the text is a little above the art's centre.
    songName->setPosition(-TEXT_WIDTH / 2.0, -21.0 * style.size / TEXT_SIZE);
}

} // namespace keyrush
