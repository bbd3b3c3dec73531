#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// A command line the program cannot run with; the message says what is wrong.
class OptionsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The flags of the keyrush executable. Values may follow the flag or be joined to it with '='.
struct AppOptions {
    struct Screenshot {
        std::uint64_t frame = 0; // from 1
        std::string path;
    };

    bool headless = false;
    int width = 768;
    int height = 1024;
    bool sizeGiven = false; // else a window takes the largest 3:4 size the screen has room for
    std::optional<std::uint64_t> frames;
    int fps = 60; // frames per second: the virtual clock's step, the window's pacing
    // The seed of every random draw; 0 is a seed like any other. Without --seed the run uses 1.
    std::uint64_t seed = 1;
    bool seedGiven = false;
    bool help = false; // --help: print the usage and exit
    std::string script;
    std::vector<Screenshot> screenshots;
    std::string report;
    std::string dataDir;    // resolved: the default when not given
    std::string installDir; // resolved: $KEYRUSH_INSTALL_DIR, else the working directory
    std::string audioOut;
    std::string serviceBaseUrl; // development: every service address rebased onto it
    std::vector<std::pair<std::string, std::string>> switches; // in the order given

    // Throws OptionsError for an unknown flag, a missing or malformed value.
    [[nodiscard]] static AppOptions parse(const std::vector<std::string>& args);
    [[nodiscard]] static AppOptions parse(int argc, const char* const* argv);
    [[nodiscard]] static std::string usage();
    [[nodiscard]] static std::string helpText(); // the usage with every flag explained
    // $XDG_DATA_HOME/keyrush, else ~/.local/share/keyrush.
    [[nodiscard]] static std::string defaultDataDir();

    // The last value given for a --switch name.
    [[nodiscard]] std::optional<std::string> switchValue(const std::string& name) const;
};

} // namespace platform
