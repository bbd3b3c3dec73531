/*
 * Keeps a list of steps for each phase and runs the lists in enum order.
 */
#include "platform/core/FrameLoop.hpp"

namespace platform {

void FrameLoop::add(FramePhase phase, Step step) {
    phases_[static_cast<std::size_t>(phase)].push_back(std::move(step));
}

void FrameLoop::runFrame(double dt) {
    for (const auto& steps : phases_) {
        for (const auto& step : steps) {
            step(dt);
        }
    }
    // Counted last, so steps of the first frame still read 0.
    ++frameIndex_;
}

} // namespace platform
