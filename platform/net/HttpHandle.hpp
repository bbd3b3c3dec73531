#pragma once

#include <cstdint>

namespace platform {

// Names one request so it can be cancelled; 0 names nothing.
struct HttpHandle {
    std::uint64_t id = 0;
    [[nodiscard]] bool valid() const { return id != 0; }
    friend bool operator==(HttpHandle, HttpHandle) = default;
};

} // namespace platform
