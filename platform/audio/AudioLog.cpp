/*
 * Formats each log line with a tag and prints it to stderr.
 */
#include "platform/audio/AudioLog.hpp"

#include <cstdio>

namespace platform {

AudioLog defaultAudioLog() {
    return [](const std::string& line) {
        std::fprintf(stderr, "[Audio] %s\n", line.c_str());
    };
}

} // namespace platform
