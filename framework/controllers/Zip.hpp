#pragma once

#include "framework/utils/Object.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace halcyon {

// Unpacks a downloaded archive into the folder it lies in. The archive comes from outside, so
// every entry is written only inside the folder (absolute names, names climbing out with ".."
// and symbolic links are skipped with a log line), and an archive beyond the size or entry
// limits is refused. Everything is unpacked into a temporary folder beside the target first
// and moved into place only when the whole archive came out, so a damaged or refused archive
// leaves the files already there as they were.
class Zip : public Object {
public:
    struct Limits {
        std::uint64_t totalBytes = 64ULL * 1024 * 1024;
        std::uint64_t entries = 4096;
    };

    // What an unpack did, for callers and tests that want more than the completion.
    struct Outcome {
        std::vector<std::filesystem::path> written; // final places, in archive order
        std::vector<std::string> skipped;           // entry names refused
        std::string error;                          // empty when everything was moved into place
        [[nodiscard]] bool ok() const { return error.empty(); }
    };

    using Completion = std::function<void()>;

    // Unpacks folder/archiveName into folder, then runs the completion (also after a failure:
    // the caller goes on with whatever is in place). With the run's timers the work happens
    // on a later frame, so the caller's own steps after starting it come first.
    static void uncompress(const std::filesystem::path& folder, const std::string& archiveName,
                           Completion onComplete);
    static void uncompress(const std::filesystem::path& folder, const std::string& archiveName,
                           Completion onComplete, Limits limits);

    // The unpack itself, at once.
    [[nodiscard]] static Outcome uncompressNow(const std::filesystem::path& folder,
                                               const std::string& archiveName, Limits limits);
};

} // namespace halcyon
