#include "platform/core/SafePath.hpp"

#include <string>

namespace platform {

std::optional<std::filesystem::path> SafePath::normalise(std::string_view relative) {
    std::string text(relative);
    if (text.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    // "C:" style drive names mean a root on some systems, whatever the host is.
    if (text.size() >= 2 && text[1] == ':') {
        return std::nullopt;
    }
    const std::filesystem::path path(text);
    if (path.has_root_name() || path.has_root_directory()) {
        return std::nullopt;
    }
    std::filesystem::path normal = path.lexically_normal();
    if (!normal.empty() && *normal.begin() == "..") {
        return std::nullopt;
    }
    if (normal == ".") {
        normal.clear();
    }
    // A trailing separator leaves an empty last part; drop it so "a/" names the folder "a".
    if (!normal.empty() && normal.filename().empty()) {
        normal = normal.parent_path();
    }
    return normal;
}

std::optional<std::filesystem::path> SafePath::resolve(const std::filesystem::path& root,
                                                       std::string_view relative) {
    auto normal = normalise(relative);
    if (!normal) {
        return std::nullopt;
    }
    return normal->empty() ? root : root / *normal;
}

std::optional<std::filesystem::path> SafePath::resolveFile(const std::filesystem::path& root,
                                                           std::string_view relative) {
    auto normal = normalise(relative);
    if (!normal || normal->empty()) {
        return std::nullopt;
    }
    return root / *normal;
}

} // namespace platform
