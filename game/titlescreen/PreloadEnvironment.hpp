#pragma once

#include "framework/DebugSwitches.hpp"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <string>

namespace platform {
class HttpClient;
}

namespace keyrush {

// What the title screen needs from the application object: where files are, the run's
// switches and HTTP client, the saved progress and the screen it leads to.
class PreloadEnvironment {
public:
    virtual ~PreloadEnvironment() = default;
    // Holds the shipped assets/config.json and assets/metadata/.
    [[nodiscard]] virtual std::filesystem::path installDirectory() const = 0;
    // The player's data directory; downloads live in its assets/ folder.
    [[nodiscard]] virtual std::filesystem::path writableDirectory() const = 0;
    [[nodiscard]] virtual const halcyon::DebugSwitches::Values& preloadSwitches() const = 0;
    // Null: every request fails at once.
    [[nodiscard]] virtual platform::HttpClient* httpClient() = 0;
    // The trusted date asks this endpoint from now on (a development run may keep its own).
    virtual void setDateEndpoint(const std::string& url) = 0;
    // Opens the saved progress once the catalogue's models are built.
    virtual void openSavedProgress() = 0;
    // The results of a game a video interrupted, or else the home screen; at once.
    virtual void openInitialScreen() = 0;
    // One line of debug output.
    virtual void preloadLine(const std::string& line) = 0;
    // An entry of the run's report (key, entry), stamped with the frame.
    virtual void preloadEvent(const std::string& key, nlohmann::json entry) = 0;
};

} // namespace keyrush
