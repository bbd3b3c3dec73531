#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace keyrush {

// Whether one purchasable item is unlocked.
struct ItemStatus {
    std::string itemId;
    bool unlocked = false;

    [[nodiscard]] nlohmann::json toJson() const;
    [[nodiscard]] static ItemStatus fromJson(const nlohmann::json& object);
};

} // namespace keyrush
