#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// What an extraction did: entries written (in archive order), entries refused for their
// names, and, when it stopped early, why.
struct ZipExtraction {
    std::vector<std::string> written;
    std::vector<std::string> skipped;
    std::uint64_t bytesWritten = 0;
    std::string error;
    [[nodiscard]] bool ok() const { return error.empty(); }
};

} // namespace platform
