#pragma once

#include "platform/display/Container.hpp"

namespace platform {
class Stage;
}

namespace keyrush {

// What the program shows until the game's own screens take over: the board, a few tiles and
// the title, all from the picture library.
class StartScene : public platform::Container {
public:
    explicit StartScene(const platform::Stage& stage);
};

} // namespace keyrush
