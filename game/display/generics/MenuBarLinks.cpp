/*
 * Creates the melody player at the first menu note and keeps it, so later calls use the same
 * player.
 */
#include "game/display/generics/MenuBarLinks.hpp"

#include "game/controllers/UISongController.hpp"
#include "game/models/AppData.hpp"

namespace keyrush {

MenuBarLinks::MenuBarLinks() {
    playMenuNote = [this] {
        if (!melody_) {
            melody_ = std::make_shared<UISongController>(AppData::getInstance().uiSong);
        }
        melody_->playNote();
    };
}

} // namespace keyrush
