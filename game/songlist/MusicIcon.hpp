#pragma once

#include "platform/display/Clip.hpp"

namespace keyrush {

// A little note that flies off a row when its song starts: three looks of note, centred.
class MusicIcon : public platform::Clip {
public:
    static constexpr int LOOKS = 3;
    MusicIcon();
};

} // namespace keyrush
