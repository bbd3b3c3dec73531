#include "game/display/ui/gameover/SongNamePlate.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "game/display/ui/gameover/ResultsArt.hpp"

HALCYON_REGISTER_CLASS(keyrush::SongNamePlate, "keyrush.display.ui.gameover::SongNamePlate")

namespace keyrush {

SongNamePlate::SongNamePlate() {
    setMouseChildren(false);
    addChild(ResultsArt::centred("keyrush.display.ui.GameOverTitlePlate"));
    songName = std::make_shared<platform::TextLabel>(ResultsArt::numbers(34, ResultsArt::WHITE, TEXT_WIDTH));
    songName->setName("songName");
    // The plate's shadow sits below it: the text is a little above the art's centre.
    songName->setPosition(-TEXT_WIDTH / 2.0, -21.0);
    addChild(songName);
}

} // namespace keyrush
