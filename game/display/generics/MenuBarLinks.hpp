#pragma once

#include "framework/utils/Object.hpp"
#include "framework/utils/Singleton.hpp"

#include <functional>
#include <memory>

namespace keyrush {

class UISongController;

// What the menu bars ask of the parts of the game that the application object wires up:
// how many free-coins videos this launch still allows, and the next note of the menu
// melody. Each is a function the application may replace; the defaults work from the
// configuration alone.
class MenuBarLinks : public halcyon::Object, public halcyon::Singleton<MenuBarLinks> {
public:
    // Where a rewarded video offered by the free-coins button counts.
    static constexpr const char* AD_LOCATION_FREE_BUTTON = "adLocationFreeButton";

    MenuBarLinks();

    // Default: the allowance a launch starts with, 1 lowered to videoWatchLimitBetweenGames.
    std::function<int()> videoWatchesAllowed;
    // Default: the next note of a melody player over the configuration's menu melody.
    std::function<void()> playMenuNote;

private:
    std::shared_ptr<UISongController> melody_;
};

} // namespace keyrush
