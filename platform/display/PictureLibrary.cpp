/*
 * Finds pictures by linkage name, reading the name's .svg file from the directory on the first
 * request and sharing the cached object afterwards. picture() throws before anything is cached, so
 * a failed name is looked up on disk again next time, while has() answers without loading.
 */
#include "platform/display/PictureLibrary.hpp"

#include <algorithm>
#include <stdexcept>

namespace platform {

namespace {

// Slashes and ".." are refused because the name becomes part of a path: "a/b" would reach into
// another folder.
bool isLinkageName(const std::string& name) {
    if (name.empty() || name.front() == '.' || name.find("..") != std::string::npos) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '-';
    });
}

} // namespace

PictureLibrary& PictureLibrary::getInstance() {
    static PictureLibrary instance;
    return instance;
}

void PictureLibrary::setDirectory(std::filesystem::path directory) {
    if (directory != directory_) {
        directory_ = std::move(directory);
        // Cached pictures are keyed by name alone, so they would mask the new directory's files.
        cache_.clear();
    }
}

std::filesystem::path PictureLibrary::fileOf(const std::string& linkageName) const {
    return directory_ / (linkageName + ".svg");
}

bool PictureLibrary::has(const std::string& linkageName) const {
    std::error_code ec;
    return isLinkageName(linkageName) && std::filesystem::is_regular_file(fileOf(linkageName), ec);
}

std::shared_ptr<Picture> PictureLibrary::picture(const std::string& linkageName) {
    if (auto it = cache_.find(linkageName); it != cache_.end()) {
        return it->second;
    }
    if (!isLinkageName(linkageName)) {
        throw std::runtime_error("not a picture linkage name: \"" + linkageName + "\"");
    }
    const std::filesystem::path file = fileOf(linkageName);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        throw std::runtime_error("no picture \"" + linkageName + "\" in the library (" + file.string() + ")");
    }
    auto p = Picture::fromSvgFile(file.string());
    cache_.emplace(linkageName, p);
    return p;
}

} // namespace platform
