#pragma once

#include <functional>
#include <string>

namespace platform {

// Where the sound layer reports failures (a missing or broken file). The default
// writes one tagged line to standard error.
using AudioLog = std::function<void(const std::string& line)>;

[[nodiscard]] AudioLog defaultAudioLog();

} // namespace platform
