#pragma once

#include "platform/display/Clip.hpp"

namespace keyrush {

// A tile of the start scene: look 1 black, look 2 pressed; a press toggles it.
class StartTile : public platform::Clip {
public:
    explicit StartTile(bool marked);

private:
    void onPress(platform::Event& event);
};

} // namespace keyrush
