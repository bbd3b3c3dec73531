#pragma once

#include <filesystem>

namespace platform {

// What the player chose for the window, kept beside the saved record in a small JSON file
// ("window.json"): whether it runs full screen. A missing or unreadable file means the defaults.
struct WindowSettings {
    static constexpr const char* FILE_NAME = "window.json";

    bool fullscreen = false;

    [[nodiscard]] static WindowSettings load(const std::filesystem::path& dataDir);
    // False when the file could not be written (the choice still holds for this run).
    bool save(const std::filesystem::path& dataDir) const;
};

} // namespace platform
