#include "game/models/Singletons.hpp"

#include <algorithm>
#include <vector>

namespace keyrush {

namespace {

std::vector<Singletons::ResetFunction>& registry() {
    static std::vector<Singletons::ResetFunction> resets;
    return resets;
}

} // namespace

void Singletons::add(ResetFunction reset) {
    auto& resets = registry();
    if (std::find(resets.begin(), resets.end(), reset) == resets.end()) {
        resets.push_back(reset);
    }
}

void Singletons::resetAllForTests() {
    // A copy: a reset may create or register nothing new, but must not invalidate the walk.
    const auto resets = registry();
    for (auto it = resets.rbegin(); it != resets.rend(); ++it) {
        (*it)();
    }
}

} // namespace keyrush
