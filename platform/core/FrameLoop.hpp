#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

// The order of work in every frame, written here only: each service adds its step to one
// phase, the phases run in this order and the steps of a phase in the order they were added,
// so the order in which a program creates its services never changes a frame.
enum class FramePhase : std::uint8_t {
    Events,      // platform input and window events, dispatched to the display tree
    Timers,      // due timers and delayed calls
    Completions, // work finished by workers (HTTP, files, pictures, sounds)
    Tasks,       // the frame task runner
    Animations,  // value animations, advanced by the frame's time
    Render,      // draw the display tree and present
    Count
};

class FrameLoop {
public:
    // The frame's time step in seconds (virtual in headless runs).
    using Step = std::function<void(double dt)>;

    void add(FramePhase phase, Step step);
    void runFrame(double dt);
    [[nodiscard]] std::uint64_t frameIndex() const { return frameIndex_; }

private:
    std::array<std::vector<Step>, static_cast<std::size_t>(FramePhase::Count)> phases_;
    std::uint64_t frameIndex_ = 0;
};

} // namespace platform
