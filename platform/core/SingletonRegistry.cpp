#include "platform/core/SingletonRegistry.hpp"

#include <algorithm>

namespace platform {

SingletonRegistry& SingletonRegistry::instance() {
    static SingletonRegistry registry;
    return registry;
}

void SingletonRegistry::add(Reset reset) {
    if (std::find(resets_.begin(), resets_.end(), reset) == resets_.end()) {
        resets_.push_back(reset);
    }
}

void SingletonRegistry::resetAll() {
    // A singleton's destructor may reach others (getInstance() would re-create them and
    // register again), so keep going until nothing is left.
    while (!resets_.empty()) {
        const Reset reset = resets_.back();
        resets_.pop_back();
        reset();
    }
}

} // namespace platform
