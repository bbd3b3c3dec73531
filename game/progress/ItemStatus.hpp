#pragma once

#include "game/progress/JsonValues.hpp"

#include <string>

namespace keyrush {

// Whether one purchasable item is unlocked.
struct ItemStatus {
    std::string itemId;
    bool unlocked = false;

    [[nodiscard]] nlohmann::json toJson() const { return {{"itemId", itemId}, {"unlocked", unlocked}}; }
    [[nodiscard]] static ItemStatus fromJson(const nlohmann::json& object) {
        return {json_values::text(object, "itemId"), json_values::flag(object, "unlocked")};
    }
};

} // namespace keyrush
