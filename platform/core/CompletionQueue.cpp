/*
 * Collects actions under a lock and runs them outside it, so an action can call post() without
 * deadlock.
 */
#include "platform/core/CompletionQueue.hpp"

namespace platform {

void CompletionQueue::post(Action action) {
    const std::lock_guard lock(mutex_);
    pending_.push_back(std::move(action));
}

std::size_t CompletionQueue::drain() {
    {
        const std::lock_guard lock(mutex_);
        // The swap empties pending_ and gives it the cleared vector's capacity to reuse.
        running_.swap(pending_);
    }
    const std::size_t count = running_.size();
    for (auto& action : running_) {
        action();
    }
    running_.clear();
    return count;
}

bool CompletionQueue::empty() const {
    const std::lock_guard lock(mutex_);
    return pending_.empty();
}

} // namespace platform
