#pragma once

#include "platform/io/IoResult.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One folder the program reads (the install folder: assets/, instruments/) or reads and
// writes (the per-user data folder). Every path is relative to the root; paths that climb
// out of it are refused. Writes replace files atomically.
class FileRoot {
public:
    enum class Access : std::uint8_t { ReadOnly, ReadWrite };

    FileRoot(std::filesystem::path base, Access access);

    // KEYRUSH_INSTALL_DIR when set, else the current folder.
    [[nodiscard]] static std::filesystem::path defaultInstallDirectory();
    // $XDG_DATA_HOME/keyrush, else ~/.local/share/keyrush.
    [[nodiscard]] static std::filesystem::path defaultUserDirectory();

    [[nodiscard]] const std::filesystem::path& base() const { return base_; }
    [[nodiscard]] bool writable() const { return access_ == Access::ReadWrite; }
    [[nodiscard]] IoResult<std::filesystem::path> resolve(std::string_view relative) const;

    [[nodiscard]] IoResult<std::vector<std::uint8_t>> readBytes(std::string_view relative) const;
    [[nodiscard]] IoResult<std::string> readText(std::string_view relative) const;
    [[nodiscard]] IoStatus writeBytes(std::string_view relative, std::span<const std::uint8_t> bytes) const;
    [[nodiscard]] IoStatus writeText(std::string_view relative, std::string_view text) const;

    [[nodiscard]] bool exists(std::string_view relative) const;
    [[nodiscard]] bool isFile(std::string_view relative) const;
    [[nodiscard]] bool isDirectory(std::string_view relative) const;
    [[nodiscard]] IoStatus createDirectory(std::string_view relative) const;
    // A file, or a folder with everything in it. Removing what is not there succeeds.
    [[nodiscard]] IoStatus remove(std::string_view relative) const;
    // Names of the entries of a folder, sorted.
    [[nodiscard]] IoResult<std::vector<std::string>> list(std::string_view relative) const;

private:
    [[nodiscard]] IoResult<std::filesystem::path> resolveForWrite(std::string_view relative) const;

    std::filesystem::path base_;
    Access access_;
};

} // namespace platform
