/*
 * Measures seconds from a steady clock reading taken at construction, so changes to the system's
 * time of day do not show.
 */
#include "platform/core/Clock.hpp"

#include <chrono>

namespace platform {

namespace {
std::int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

SteadyClock::SteadyClock()
    : startNs_(steadyNs()) {}

double SteadyClock::nowSeconds() const {
    // Subtracting as integers first keeps the nanoseconds that a large double would round away.
    return static_cast<double>(steadyNs() - startNs_) * 1e-9;
}

} // namespace platform
