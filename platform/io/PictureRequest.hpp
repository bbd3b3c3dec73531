#pragma once

#include <cstdint>

namespace platform {

// Names one picture load so it can be cancelled; 0 names nothing.
struct PictureRequest {
    std::uint64_t id = 0;
    [[nodiscard]] bool valid() const { return id != 0; }
};

} // namespace platform
