#pragma once

#include <cstdint>

namespace halcyon {

// What every frame task receives: the frame's time step and its number.
struct FrameEvent {
    double dt = 0.0;
    std::uint64_t frame = 0;
};

} // namespace halcyon
