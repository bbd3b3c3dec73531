#include "game/config/Singletons.hpp"

#include "platform/core/SingletonRegistry.hpp"

#include <algorithm>
#include <vector>

namespace keyrush {

namespace {
// The resets waiting in the registry, so that one added twice is kept once.
std::vector<Singletons::ResetFunction>& pending() {
    static std::vector<Singletons::ResetFunction> resets;
    return resets;
}
} // namespace

void Singletons::add(ResetFunction reset) {
    auto& waiting = pending();
    if (std::find(waiting.begin(), waiting.end(), reset) != waiting.end()) {
        return;
    }
    waiting.push_back(reset);
    platform::SingletonRegistry::instance().add([reset] {
        std::erase(pending(), reset);
        reset();
    });
}

void Singletons::resetAllForTests() {
    platform::SingletonRegistry::instance().resetAll();
}

} // namespace keyrush
