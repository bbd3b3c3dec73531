/*
 * Joins a relative path to the install directory, judging it by its text alone without a look at
 * the disk.
 */
#include "platform/audio/InstallPath.hpp"

namespace platform {

std::optional<std::filesystem::path> InstallPath::resolve(const std::filesystem::path& installDir,
                                                          std::string_view relative) {
    const std::filesystem::path path(relative);
    if (relative.empty() || path.is_absolute() || path.has_root_name()) {
        return std::nullopt;
    }
    // Whole components are compared: "a/../b" is refused, "a..b" passes.
    for (const auto& part : path) {
        if (part == "..") {
            return std::nullopt;
        }
    }
    return installDir / path;
}

} // namespace platform
