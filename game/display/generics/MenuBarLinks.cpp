#include "game/display/generics/MenuBarLinks.hpp"

#include "game/controllers/UISongController.hpp"
#include "game/models/AppData.hpp"

#include <algorithm>

namespace keyrush {

MenuBarLinks::MenuBarLinks() {
    videoWatchesAllowed = [] {
        return std::min(1, AppData::getInstance().videoWatchLimitBetweenGames);
    };
    playMenuNote = [this] {
        if (!melody_) {
            melody_ = std::make_shared<UISongController>(AppData::getInstance().uiSong);
        }
        melody_->playNote();
    };
}

} // namespace keyrush
