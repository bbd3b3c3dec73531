#pragma once

#include "platform/display/Clip.hpp"

#include <memory>

namespace platform {
class TextLabel;
}

namespace keyrush {

// The home screen's large button that starts the selected song at once.
class HomePlayButton : public platform::Clip {
public:
    static constexpr double WIDTH = 460.0;
    static constexpr double HEIGHT = 112.0;

    HomePlayButton();

    std::shared_ptr<platform::TextLabel> label;
};

} // namespace keyrush
