#pragma once

#include "framework/utils/Object.hpp"
#include "framework/utils/Singleton.hpp"

#include <functional>
#include <memory>

namespace keyrush {

class UISongController;

// What the menu bars ask of the parts of the game that the application object wires up:
// the next note of the menu melody. The application may replace it; the default works
// from the configuration alone.
class MenuBarLinks : public halcyon::Object, public halcyon::Singleton<MenuBarLinks> {
public:
    MenuBarLinks();

    // Default: the next note of a melody player over the configuration's menu melody.
    std::function<void()> playMenuNote;

private:
    std::shared_ptr<UISongController> melody_;
};

} // namespace keyrush
