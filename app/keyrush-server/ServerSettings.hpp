#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace keyrush::server {

// A command line or settings file the server cannot run with; the message says what is wrong.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Everything an operator sets. Each comes from its flag, else from the settings file
// (--settings FILE: a JSON object keyed by the flag names without their dashes), else
// from its default. No secret has a default: without an application id and REST key the
// backup service answers 401 to everything.
struct ServerSettings {
    static constexpr int DEFAULT_PORT = 8642;
    static constexpr std::int64_t DEFAULT_TOKEN_LIFETIME_SECONDS = 30LL * 24 * 3600;

    std::string bind = "127.0.0.1";
    int port = DEFAULT_PORT;
    std::string dataDir;  // resolved: $XDG_DATA_HOME/keyrush-server, else ~/.local/share/keyrush-server
    std::string database; // empty: SQLite in dataDir; else a postgresql:// address
    std::string applicationId;
    std::string restKey;
    std::int64_t tokenLifetimeSeconds = DEFAULT_TOKEN_LIFETIME_SECONDS;
    int passwordIterations = 120000;
    int workers = 32;
    std::int64_t maxBodyBytes = 1024 * 1024;
    std::string cert;
    std::string key;
    std::string shippedConfig; // resolved: $KEYRUSH_INSTALL_DIR/assets/config.json, else ./assets/config.json
    std::string logFile;       // empty: standard error

    [[nodiscard]] std::string sqliteFile() const;
    [[nodiscard]] bool usesPostgres() const { return !database.empty(); }

    // Reads the settings flags out of args and returns the arguments left over, in order.
    // Throws SettingsError.
    static ServerSettings parse(const std::vector<std::string>& args, std::vector<std::string>& rest);
    [[nodiscard]] static std::string usage();
};

// "30d", "12h", "15m", "90s" or plain seconds.
[[nodiscard]] std::int64_t parseDuration(const std::string& text);

} // namespace keyrush::server
