/*
 * Keeps listeners as shared entries in one list and calls those whose type text equals the
 * event's. Removal only marks an entry; compact() erases marked ones once no dispatch is running,
 * so positions stay valid for loops still going through the list.
 */
#include "platform/display/EventDispatcher.hpp"

#include <algorithm>

namespace platform {

void EventDispatcher::addEventListener(const std::string& type, Listener listener) {
    // Marked entries do not count as duplicates, so a listener removed and added again during a
    // dispatch gets a new entry at the end.
    for (const auto& e : entries_) {
        if (!e->removed && e->type == type && e->listener == listener) {
            return;
        }
    }
    entries_.push_back(std::make_shared<Entry>(Entry{type, std::move(listener), false}));
}

void EventDispatcher::removeEventListener(const std::string& type, const Listener& listener) {
    for (const auto& e : entries_) {
        if (!e->removed && e->type == type && e->listener == listener) {
            e->removed = true;
            needsCompact_ = true;
        }
    }
    if (dispatchDepth_ == 0) {
        compact();
    }
}

bool EventDispatcher::hasEventListener(const std::string& type) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const auto& e) { return !e->removed && e->type == type; });
}

std::size_t EventDispatcher::listenerCount() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->removed; }));
}

void EventDispatcher::dispatchEvent(Event& event) {
    event.target = this;
    notifyListeners(event);
}

void EventDispatcher::notifyListeners(Event& event) {
    if (entries_.empty()) {
        return;
    }
    event.currentTarget = this;
    ++dispatchDepth_;
    // The count is taken before the first call, so listeners added meanwhile are not reached.
    // Indexing is needed because adding may move the vector's storage and invalidate iterators.
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count && i < entries_.size(); ++i) {
        // A copy keeps the entry alive even if the listener clears this dispatcher.
        const std::shared_ptr<Entry> entry = entries_[i];
        if (!entry->removed && entry->type == event.type()) {
            entry->listener(event);
        }
    }
    --dispatchDepth_;
    // A dispatch started by a listener ends with the depth still above zero and leaves the cleanup
    // to the outer one.
    if (dispatchDepth_ == 0) {
        compact();
    }
}

void EventDispatcher::compact() {
    if (!needsCompact_) {
        return;
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->removed; }),
                   entries_.end());
    needsCompact_ = false;
}

} // namespace platform
