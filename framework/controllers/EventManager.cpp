/*
 * Searches, clears and prints the records of event subscriptions. Each record carries its own
 * unsubscribe function, and both ways of clearing also drop the matching tasks of the Updater, so
 * callbacks from events and from updates end together.
 */
#include "framework/controllers/EventManager.hpp"

#include "framework/controllers/Updater.hpp"
#include "framework/utils/ClassRegistry.hpp"

#include <algorithm>
#include <cstdio>

HALCYON_REGISTER_CLASS(halcyon::EventManager, "halcyon.controllers::EventManager")

namespace halcyon {

// Gives the first match, or records_.end() when there is none.
std::vector<EventManager::Record>::iterator
EventManager::find(const void* targetKey, const std::string& eventType, const EventCallback& cb) {
    // A record whose target has gone is inert; a new object at the same address is not it.
    return std::find_if(records_.begin(), records_.end(), [&](const Record& r) {
        return r.targetKey == targetKey && r.target.alive() && r.eventType == eventType && r.cb == cb;
    });
}

void EventManager::removeAllEventListenersFromObjectType(std::type_index type) {
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (records_[i].target.isExactly(type) || records_[i].owner.isExactly(type)) {
            // The function is moved out and the record erased before the call, so the list is
            // already consistent if unsubscribing reaches back into it.
            auto unsubscribe = std::move(records_[i].unsubscribe);
            records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(i));
            // Stepping back makes the loop visit the record that moved into this place. At index 0
            // the unsigned value wraps and the loop's increment brings it back to 0.
            --i;
            unsubscribe();
        }
    }
    Updater::getInstance().removeTasksFromObjectType(type);
}

void EventManager::removeAllEventListeners() {
    // The loop runs over a local list, so changes to records_ during unsubscribing cannot disturb
    // it.
    auto records = std::move(records_);
    records_.clear();
    for (auto& record : records) {
        record.unsubscribe();
    }
    Updater::getInstance().removeAllTasks();
}

std::string EventManager::dumpText() const {
    const auto& names = ClassRegistry::instance();
    std::string text = "\n----------------- EVENT STACK ----------------\n";
    // Records whose target has gone are listed and counted too.
    for (const auto& record : records_) {
        text += "+ HANDLER: " + names.qualifiedName(record.target.type());
        if (!record.owner.empty()) {
            text += " (OWNER: " + names.qualifiedName(record.owner.type()) + ")";
        }
        text += " -> " + record.eventType + "\n";
    }
    text += "+++++++ TOTAL EVENTS: " + std::to_string(records_.size()) + "\n";
    text += "----------------------------------------------\n";
    return text;
}

void EventManager::dumpInfo() const {
    const std::string text = dumpText();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace halcyon
