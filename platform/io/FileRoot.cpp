/*
 * Gives file access below one base folder. Operations that take a relative name first turn it into
 * a full path with resolve(), and those that change the disk go through resolveForWrite(), which
 * adds the access and root checks. The text calls are thin layers over the byte calls. Failures
 * come back as messages in IoResult or IoStatus, except in the yes/no queries, which turn them
 * into false.
 */
#include "platform/io/FileRoot.hpp"

#include "platform/core/SafePath.hpp"
#include "platform/io/AtomicFile.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace platform {

FileRoot::FileRoot(std::filesystem::path base, Access access)
    : base_(std::move(base))
    , access_(access) {}

// An empty variable counts as unset. The error_code form of current_path() keeps a lost working
// folder from throwing; "." is returned then.
std::filesystem::path FileRoot::defaultInstallDirectory() {
    if (const char* dir = std::getenv("KEYRUSH_INSTALL_DIR"); dir != nullptr && *dir != '\0') {
        return dir;
    }
    std::error_code ec;
    auto current = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path(".") : current;
}

std::filesystem::path FileRoot::defaultUserDirectory() {
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        return std::filesystem::path(xdg) / "keyrush";
    }
    const char* home = std::getenv("HOME");
    // With no usable HOME the result is relative: ./.local/share/keyrush.
    const std::filesystem::path base = (home != nullptr && *home != '\0') ? home : ".";
    return base / ".local" / "share" / "keyrush";
}

IoResult<std::filesystem::path> FileRoot::resolve(std::string_view relative) const {
    auto path = SafePath::resolve(base_, relative);
    if (!path) {
        return IoResult<std::filesystem::path>::failure("path leaves its folder: " + std::string(relative));
    }
    return IoResult<std::filesystem::path>::success(std::move(*path));
}

// Access is checked before the path, so a read-only root refuses even a bad path with the
// read-only message.
IoResult<std::filesystem::path> FileRoot::resolveForWrite(std::string_view relative) const {
    if (!writable()) {
        return IoResult<std::filesystem::path>::failure("folder is read-only: " + base_.string());
    }
    auto path = resolve(relative);
    // Without this test, remove() on a path that resolves to the root would delete the whole
    // folder. A failed resolve() skips it and is returned below with its own message.
    if (path && path.value() == base_) {
        return IoResult<std::filesystem::path>::failure("not a file path: " + std::string(relative));
    }
    return path;
}

IoResult<std::vector<std::uint8_t>> FileRoot::readBytes(std::string_view relative) const {
    using Result = IoResult<std::vector<std::uint8_t>>;
    auto path = resolve(relative);
    if (!path) {
        return Result::failure(path.error());
    }
    std::ifstream in(path.value(), std::ios::binary);
    // On POSIX systems opening a folder as a stream can succeed, so folders are refused
    // explicitly.
    if (!in || std::filesystem::is_directory(path.value())) {
        return Result::failure("cannot read " + path.value().string());
    }
    // The extra parentheses stop this from being parsed as a function declaration. Stream buffer
    // iterators copy raw bytes and skip no whitespace.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return Result::failure("cannot read " + path.value().string());
    }
    return Result::success(std::move(bytes));
}

// The bytes are copied unchanged: no encoding check and no newline conversion.
IoResult<std::string> FileRoot::readText(std::string_view relative) const {
    auto bytes = readBytes(relative);
    if (!bytes) {
        return IoResult<std::string>::failure(bytes.error());
    }
    return IoResult<std::string>::success(std::string(bytes.value().begin(), bytes.value().end()));
}

IoStatus FileRoot::writeBytes(std::string_view relative, std::span<const std::uint8_t> bytes) const {
    auto path = resolveForWrite(relative);
    if (!path) {
        return IoStatus::failure(path.error());
    }
    return AtomicFile::write(path.value(), bytes);
}

IoStatus FileRoot::writeText(std::string_view relative, std::string_view text) const {
    // The length comes from size(), so null characters inside the text are written too.
    return writeBytes(relative, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// False can also mean a refused path or a failed lookup, so it does not prove that the name is
// free.
bool FileRoot::exists(std::string_view relative) const {
    auto path = resolve(relative);
    std::error_code ec;
    return path && std::filesystem::exists(path.value(), ec);
}

bool FileRoot::isFile(std::string_view relative) const {
    auto path = resolve(relative);
    std::error_code ec;
    return path && std::filesystem::is_regular_file(path.value(), ec);
}

bool FileRoot::isDirectory(std::string_view relative) const {
    auto path = resolve(relative);
    std::error_code ec;
    return path && std::filesystem::is_directory(path.value(), ec);
}

IoStatus FileRoot::createDirectory(std::string_view relative) const {
    auto path = resolveForWrite(relative);
    if (!path) {
        return IoStatus::failure(path.error());
    }
    std::error_code ec;
    std::filesystem::create_directories(path.value(), ec);
    // The return value of create_directories() is no use as a test: it is also false when the
    // folder already existed.
    if (ec || !std::filesystem::is_directory(path.value())) {
        return IoStatus::failure("cannot create folder " + path.value().string() + ": " + ec.message());
    }
    return ioOk();
}

IoStatus FileRoot::remove(std::string_view relative) const {
    auto path = resolveForWrite(relative);
    if (!path) {
        return IoStatus::failure(path.error());
    }
    std::error_code ec;
    // Symbolic links are deleted themselves, not followed. A failure midway can leave a folder
    // partly emptied.
    std::filesystem::remove_all(path.value(), ec);
    if (ec) {
        return IoStatus::failure("cannot delete " + path.value().string() + ": " + ec.message());
    }
    return ioOk();
}

IoResult<std::vector<std::string>> FileRoot::list(std::string_view relative) const {
    using Result = IoResult<std::vector<std::string>>;
    auto path = resolve(relative);
    if (!path) {
        return Result::failure(path.error());
    }
    std::error_code ec;
    std::vector<std::string> names;
    // If the folder cannot be opened, the iterator equals the end, the loop is skipped and ec is
    // reported below.
    for (const auto& entry : std::filesystem::directory_iterator(path.value(), ec)) {
        names.push_back(entry.path().filename().string());
    }
    if (ec) {
        return Result::failure("cannot list " + path.value().string() + ": " + ec.message());
    }
    // Directory order is unspecified, so sorting makes the result repeatable. It compares bytes:
    // "B" comes before "a", and "a10" before "a2".
    std::ranges::sort(names);
    return Result::success(std::move(names));
}

} // namespace platform
