/*
 * Supplies a default menu-note callback that creates its melody player on the first call and keeps
 * it for later notes.
 */
#include "game/menus/MenuBarLinks.hpp"

#include "game/appdata/AppData.hpp"
#include "game/sound/UISongController.hpp"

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
