#pragma once

#include "platform/display/Event.hpp"
#include "platform/display/Listener.hpp"

#include <memory>
#include <string>
#include <vector>

namespace platform {

// Holds listeners by event type and calls them in registration order. Listeners may add or
// remove listeners while an event is being dispatched: removed ones are skipped at once and
// dropped after the outermost dispatch; added ones wait for the next event.
class EventDispatcher {
public:
    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    virtual ~EventDispatcher() = default;

    // Adding the same listener for the same type twice keeps one registration.
    void addEventListener(const std::string& type, Listener listener);
    void removeEventListener(const std::string& type, const Listener& listener);
    [[nodiscard]] bool hasEventListener(const std::string& type) const;
    [[nodiscard]] std::size_t listenerCount() const;

    // Delivers the event to this object's own listeners (and, for display objects that bubble,
    // to their parents: see DisplayObject::dispatchEvent).
    virtual void dispatchEvent(Event& event);

protected:
    // Calls this object's listeners for the event, with currentTarget set to this.
    void notifyListeners(Event& event);

private:
    struct Entry {
        std::string type;
        Listener listener;
        bool removed = false;
    };
    void compact();

    std::vector<std::shared_ptr<Entry>> entries_;
    int dispatchDepth_ = 0;
    bool needsCompact_ = false;
};

} // namespace platform
