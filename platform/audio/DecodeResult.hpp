#pragma once

#include "platform/audio/PcmBuffer.hpp"

#include <memory>
#include <string>

namespace platform {

// A decoded sound, or why there is none.
struct DecodeResult {
    std::shared_ptr<const PcmBuffer> pcm;
    std::string error; // empty on success

    [[nodiscard]] bool ok() const { return pcm != nullptr; }
    [[nodiscard]] static DecodeResult failure(std::string why) {
        return DecodeResult{nullptr, std::move(why)};
    }
};

} // namespace platform
