#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace platform {

// Worker threads hand finished work to the main thread here; the main thread runs
// the queued actions once per frame. This is the only lock the program takes.
class CompletionQueue {
public:
    using Action = std::function<void()>;

    // Any thread.
    void post(Action action);
    // Main thread only: runs everything posted before the call, in order.
    // Actions posted while draining wait for the next frame.
    std::size_t drain();
    [[nodiscard]] bool empty() const;

private:
    mutable std::mutex mutex_;
    std::vector<Action> pending_;
    std::vector<Action> running_;
};

} // namespace platform
