/*
 * Converts an item's lock state to and from its saved JSON object, where a missing or wrongly
 * typed flag reads as locked.
 */
#include "game/progress/ItemStatus.hpp"

#include "game/progress/JsonValues.hpp"

#include <nlohmann/json.hpp>

namespace keyrush {

nlohmann::json ItemStatus::toJson() const {
    return {{"itemId", itemId}, {"unlocked", unlocked}};
}

ItemStatus ItemStatus::fromJson(const nlohmann::json& object) {
    return {json_values::text(object, "itemId"), json_values::flag(object, "unlocked")};
}

} // namespace keyrush
