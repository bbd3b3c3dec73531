#pragma once

#include "platform/display/Clip.hpp"

#include <memory>

namespace keyrush {

// The title's logo: two hearts ("heart1", "heart2") over the letters of the name, each a key
// cap of its own ("member1" ... "member7"), laid out about the logo's centre.
class PreloadLogo : public platform::Clip {
public:
    static constexpr int MEMBERS = 7;
    static constexpr double MEMBER_SPACING = 92.0;
    PreloadLogo();
};

// The spinning wheel under the logo while the content loads: a thirty-sixth of a turn a look,
// playing by itself once on the stage.
class LoadingWheel : public platform::Clip {
public:
    LoadingWheel();

protected:
    void onFrame(int frame) override;

private:
    std::shared_ptr<platform::Container> art_;
};

// The title's play button: look 1 normal, look 2 pressed; centred on its origin so it rocks
// and grows about its middle.
class PreloadPlayButton : public platform::Clip {
public:
    static constexpr int FRAME_NORMAL = 1;
    static constexpr int FRAME_PRESSED = 2;
    PreloadPlayButton();
};

} // namespace keyrush
