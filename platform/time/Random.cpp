/*
 * Scales one draw into an inclusive integer range, accepting the bounds in either order.
 */
#include "platform/time/Random.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

std::int64_t Random::nextInt(std::int64_t min, std::int64_t max) {
    if (max < min) {
        std::swap(min, max);
    }
    // For 1 to 6 the span is 6, so 0.99 yields 6.
    const double span = static_cast<double>(max) - static_cast<double>(min) + 1.0;
    const auto offset = static_cast<std::int64_t>(std::floor(nextDouble() * span));
    return std::min(max, min + offset);
}

} // namespace platform
