#pragma once

#include "platform/display/Clip.hpp"

namespace halcyon {

// The round badge of an alert: look 1 exclamation mark, 2 video, 3 reward. Centred on its
// position.
class AlertIcon : public platform::Clip {
public:
    static constexpr int TYPE_EXCLAMATION_MARK = 1;
    static constexpr int TYPE_VIDEO = 2;
    static constexpr int TYPE_REWARD = 3;

    AlertIcon();
};

} // namespace halcyon
