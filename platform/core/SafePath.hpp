#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// Joins a relative path from outside (a caller, a saved file, an archive entry) to a root
// folder, refusing anything that would land outside it: absolute paths, drive names, and
// ".." steps that climb above the root. Back-slashes count as separators. The check is on
// the text of the path; the folders below a root are the program's own.
class SafePath {
public:
    // The joined path, or nothing when the relative path is unsafe. An empty path or "."
    // names the root itself.
    [[nodiscard]] static std::optional<std::filesystem::path> resolve(const std::filesystem::path& root,
                                                                      std::string_view relative);
    // The same for a path that must name a file below the root: the root itself (an empty
    // path, ".", "a/..") is refused too.
    [[nodiscard]] static std::optional<std::filesystem::path> resolveFile(const std::filesystem::path& root,
                                                                          std::string_view relative);
    // The relative path in normal form ("a/./b/../c" is "a/c"), or nothing when unsafe.
    [[nodiscard]] static std::optional<std::filesystem::path> normalise(std::string_view relative);
};

} // namespace platform
