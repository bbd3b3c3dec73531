#pragma once

#include <cstdint>

namespace platform {

// Names one pending delayed call; 0 names nothing.
struct DelayedCallHandle {
    std::uint64_t id = 0;
    [[nodiscard]] bool valid() const { return id != 0; }
    friend bool operator==(DelayedCallHandle, DelayedCallHandle) = default;
};

} // namespace platform
