#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace platform {

// Whole numbers taken from outside documents. A JSON number may be any size; converting one
// that does not fit the target type is undefined, so every conversion checks the range first.
template <std::integral T, class Json = nlohmann::json>
[[nodiscard]] std::optional<T> wholeNumber(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.template get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
            return static_cast<T>(number);
        }
        return std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto number = value.template get<std::int64_t>();
        if (std::cmp_greater_equal(number, std::numeric_limits<T>::min()) &&
            std::cmp_less_equal(number, std::numeric_limits<T>::max())) {
            return static_cast<T>(number);
        }
        return std::nullopt;
    }
    if (value.is_number_float()) {
        const double number = std::trunc(value.template get<double>());
        // Powers of two, so both bounds are exact doubles: [min, max + 1).
        const double low = static_cast<double>(std::numeric_limits<T>::min());
        const double high = 2.0 * (static_cast<double>(std::numeric_limits<T>::max() / 2 + 1));
        if (std::isfinite(number) && number >= low && number < high) {
            return static_cast<T>(number);
        }
    }
    return std::nullopt;
}

// The whole number under key, or fallback when it is missing, not a number or out of range.
template <std::integral T, class Json = nlohmann::json>
[[nodiscard]] T wholeNumberOr(const Json& object, const char* key, T fallback) {
    if (!object.is_object()) {
        return fallback;
    }
    const auto it = object.find(key);
    if (it == object.end()) {
        return fallback;
    }
    return wholeNumber<T>(*it).value_or(fallback);
}

} // namespace platform
