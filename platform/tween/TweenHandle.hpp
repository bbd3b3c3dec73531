#pragma once

#include <cstdint>

namespace platform {

// Names one running animation so it can be stopped or asked about; 0 names nothing.
struct TweenHandle {
    std::uint64_t id = 0;
    [[nodiscard]] bool valid() const { return id != 0; }
    friend bool operator==(TweenHandle, TweenHandle) = default;
};

} // namespace platform
