#pragma once

#include "framework/controllers/EventAdapter.hpp"
#include "framework/utils/Object.hpp"
#include "framework/utils/ObjectRef.hpp"
#include "framework/utils/Singleton.hpp"

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace halcyon {

// The registry of event subscriptions. Everything subscribed through it can be dropped
// by the class of its target or owner, which is how leaving a screen or removing an
// overlay cleans up after it.
class EventManager : public Object, public Singleton<EventManager> {
public:
    EventManager() = default;

    template <class T>
    void addEventListener(const std::shared_ptr<T>& target, const std::string& eventType,
                          const EventCallback& cb, ObjectRef owner = {}) {
        if (!target || find(target.get(), eventType, cb) != records_.end()) {
            return;
        }
        auto unsubscribe = subscribeEvent(*target, eventType, cb);
        std::weak_ptr<T> weak = target;
        records_.push_back(Record{ObjectRef(target), static_cast<const void*>(target.get()), eventType, cb,
                                  std::move(owner), [weak, unsubscribe] {
                                      if (auto locked = weak.lock()) {
                                          unsubscribe(*locked);
                                      }
                                  }});
    }

    template <class T>
    void removeEventListener(const std::shared_ptr<T>& target, const std::string& eventType,
                             const EventCallback& cb) {
        if (!target) {
            return;
        }
        auto it = find(target.get(), eventType, cb);
        if (it == records_.end()) {
            return;
        }
        auto unsubscribe = std::move(it->unsubscribe);
        records_.erase(it);
        unsubscribe();
    }

    void removeAllEventListenersFromObjectType(std::type_index type);
    void removeAllEventListeners();

    // The registry as text, as printed by the debug key E.
    [[nodiscard]] std::string dumpText() const;
    void dumpInfo() const;

    [[nodiscard]] std::size_t size() const { return records_.size(); }

private:
    struct Record {
        ObjectRef target;
        const void* targetKey = nullptr; // the pointer the caller passed, for lookups
        std::string eventType;
        EventCallback cb;
        ObjectRef owner;
        std::function<void()> unsubscribe;
    };

    std::vector<Record>::iterator find(const void* targetKey, const std::string& eventType,
                                       const EventCallback& cb);

    std::vector<Record> records_;
};

} // namespace halcyon
