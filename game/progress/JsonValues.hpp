#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

// Reading saved values that may have been written by an older version, another device
// or a damaged copy: a value of the wrong type reads as its type's empty value.
namespace keyrush::json_values {

inline const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(key);
    return it != object.end() ? &*it : nullptr;
}

// Any number, rounded towards zero and kept inside int; 0 for anything else.
inline int integer(const nlohmann::json& object, const char* key) {
    const auto* value = member(object, key);
    if (value == nullptr || !value->is_number()) {
        return 0;
    }
    const double number = value->get<double>();
    if (std::isnan(number)) {
        return 0;
    }
    constexpr double low = std::numeric_limits<int>::min();
    constexpr double high = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(std::trunc(number), low, high));
}

// A count that can never be negative (balances, scores, counters).
inline int count(const nlohmann::json& object, const char* key) {
    return std::max(0, integer(object, key));
}

inline bool flag(const nlohmann::json& object, const char* key) {
    const auto* value = member(object, key);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

inline std::optional<std::string> optionalText(const nlohmann::json& object, const char* key) {
    const auto* value = member(object, key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

inline std::string text(const nlohmann::json& object, const char* key) {
    return optionalText(object, key).value_or("");
}

} // namespace keyrush::json_values
