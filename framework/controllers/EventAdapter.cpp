/*
 * Connects callbacks to event dispatchers as listeners with their own identity, so that one
 * subscription can be ended without touching another.
 */
#include "framework/controllers/EventAdapter.hpp"

namespace halcyon {

namespace {
// Counts up from 1 across all targets; the counter has no lock.
std::uint64_t nextListenerKey() {
    static std::uint64_t key = 0;
    return ++key;
}
} // namespace

platform::Listener listen(platform::EventDispatcher& target, const std::string& type,
                          const EventCallback& cb) {
    // Each subscription gets its own identity; the registry removes it with this very listener.
    platform::Listener listener(platform::ListenerToken{&target, nextListenerKey()},
                                [cb](Event& e) { cb(e); });
    target.addEventListener(type, listener);
    return listener;
}

std::function<void(platform::EventDispatcher&)>
subscribeEvent(platform::EventDispatcher& target, const std::string& type, const EventCallback& cb) {
    platform::Listener listener = listen(target, type, cb);
    // Keeps the listener itself but takes the dispatcher as an argument, so the closure holds no
    // pointer of its own for calling the target.
    return [type, listener](platform::EventDispatcher& t) {
        t.removeEventListener(type, listener);
    };
}

} // namespace halcyon
