#include "platform/core/SingletonRegistry.hpp"

#include <utility>

namespace platform {

SingletonRegistry& SingletonRegistry::instance() {
    static SingletonRegistry registry;
    return registry;
}

void SingletonRegistry::add(std::function<void()> reset) {
    resets_.push_back(std::move(reset));
}

void SingletonRegistry::resetAll() {
    // A singleton's destructor may reach others (getInstance() would re-create them and
    // register again), so keep going until nothing is left.
    while (!resets_.empty()) {
        auto reset = std::move(resets_.back());
        resets_.pop_back();
        reset();
    }
}

} // namespace platform
