#pragma once

#include "platform/core/CompletionQueue.hpp"

#include <chrono>
#include <functional>
#include <thread>

namespace audio_test {

// Drains the completion queue, as the frame loop does, until the condition holds.
// The bound only keeps a broken build from hanging; results never depend on timing.
inline bool pumpUntil(platform::CompletionQueue& queue, const std::function<bool()>& done,
                      std::function<void()> perFrame = {}) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        queue.drain();
        if (perFrame) {
            perFrame();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace audio_test
