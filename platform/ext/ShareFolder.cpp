/*
 * Finds the user's pictures folder and writes each share there as a PNG and a text file with the
 * same stamp in their names. The folder is created on demand when something is shared, not when
 * the object is built. The first step that fails ends the share with its error, and files written
 * before it stay.
 */
#include "platform/ext/ShareFolder.hpp"

#include "platform/display/ImageFile.hpp"
#include "platform/io/AtomicFile.hpp"

#include <cstdlib>
#include <fstream>
#include <regex>

namespace platform {

ShareFolder::ShareFolder(std::filesystem::path folder)
    : folder_(std::move(folder)) {}

std::filesystem::path ShareFolder::defaultFolder() {
    const char* home = std::getenv("HOME");
    const std::filesystem::path homeDir = home != nullptr ? home : ".";
    if (const char* pictures = std::getenv("XDG_PICTURES_DIR"); pictures != nullptr && *pictures != '\0') {
        return pictures;
    }
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::filesystem::path dirs =
        (config != nullptr && *config != '\0' ? std::filesystem::path(config) : homeDir / ".config") /
        "user-dirs.dirs";
    std::ifstream in(dirs);
    // The pattern is anchored at the line start, so a line commented out with # does not match.
    // Group 1 tells whether the path begins with $HOME, group 2 is the rest.
    const std::regex line(R"re(^\s*XDG_PICTURES_DIR\s*=\s*"(\$HOME)?([^"]*)")re");
    for (std::string text; std::getline(in, text);) {
        std::smatch match;
        if (std::regex_search(text, match, line)) {
            // For "$HOME/Pics" group 2 is "/Pics"; relative_path() drops the leading slash,
            // because joining an absolute path would replace homeDir instead of extending it.
            return match[1].matched ? homeDir / std::filesystem::path(match[2].str()).relative_path()
                                    : std::filesystem::path(match[2].str());
        }
    }
    return homeDir / "Pictures";
}

IoResult<ShareFolder::Shared> ShareFolder::share(const PixelImage& snapshot, const std::string& text,
                                                 const std::string& link, const std::string& stamp) const {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) {
        return IoResult<Shared>::failure("cannot create " + folder_.string() + ": " + ec.message());
    }
    Shared shared{folder_ / ("keyrush-share-" + stamp + ".png"),
                  folder_ / ("keyrush-share-" + stamp + ".txt")};
    // An empty snapshot writes no picture, though the result still carries the picture's path.
    if (!snapshot.empty() && !ImageFile::savePng(snapshot, shared.picture.string())) {
        return IoResult<Shared>::failure("cannot write " + shared.picture.string());
    }
    const std::string body = text + (link.empty() ? "" : "\n" + link) + "\n";
    auto written =
        AtomicFile::write(shared.text, {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
    if (!written.ok()) {
        return IoResult<Shared>::failure(written.error());
    }
    return IoResult<Shared>::success(shared);
}

} // namespace platform
