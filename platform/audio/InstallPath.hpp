#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// Sound paths come from the catalogue, which may be downloaded: a path is only
// followed when it stays inside the install directory (relative, no "..").
class InstallPath {
public:
    [[nodiscard]] static std::optional<std::filesystem::path> resolve(const std::filesystem::path& installDir,
                                                                      std::string_view relative);
};

} // namespace platform
