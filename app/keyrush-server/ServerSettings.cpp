/*
 * Builds the server's settings from command-line flags, an optional JSON file, environment
 * variables and defaults. Parsing first sorts the arguments, keeping setting flags aside and
 * handing other words back to the caller. It then applies the file, the flags over it, and last
 * the defaults for paths still empty. File entries and flags pass as text through the same
 * function, so both obey the same ranges. Anything wrong is thrown as SettingsError, and no partly
 * filled settings are returned.
 */
#include "app/keyrush-server/ServerSettings.hpp"

#include "platform/io/JsonFile.hpp"
#include "platform/net/ServiceAddresses.hpp"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace keyrush::server {
namespace {

// Throws when the file cannot be opened, because a file named in a setting is required.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw SettingsError("cannot read " + path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Both limits are inclusive, and the name is given without its dashes. The whole text must be the
// number: for "80x" reading stops at the x and the end check refuses it. An empty text, a leading
// plus or space, and a number too large for 64 bits are refused as well.
std::int64_t parseInteger(const std::string& name, const std::string& text, std::int64_t low,
                          std::int64_t high) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        throw SettingsError("--" + name + " needs a whole number from " + std::to_string(low) + " to " +
                            std::to_string(high) + ", not \"" + text + "\"");
    }
    return value;
}

// Tries XDG_DATA_HOME, then HOME, then a folder relative to the working directory. A variable that
// is set but empty counts as unset. With XDG_DATA_HOME=/srv/data the result is
// /srv/data/keyrush-server.
std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
        return (std::filesystem::path(xdg) / "keyrush-server").string();
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return (std::filesystem::path(home) / ".local" / "share" / "keyrush-server").string();
    }
    return "keyrush-server-data";
}

std::string defaultShippedConfig() {
    if (const char* install = std::getenv("KEYRUSH_INSTALL_DIR"); install != nullptr && *install != '\0') {
        return (std::filesystem::path(install) / "assets" / "config.json").string();
    }
    return "assets/config.json";
}

// The keys the game sends are its configuration's keys after the client's replacement
// of their last character.
void takeKeysFromConfig(ServerSettings& settings, const std::string& path) {
    const auto document = platform::JsonFile::parse(readText(path));
    if (!document || !document.value().is_object()) {
        throw SettingsError(path + " is not a JSON object" +
                            (document ? std::string() : std::string(": ") + document.error()));
    }
    const auto block = document.value().find("settings");
    // The test for a missing block comes first, because the tests after it dereference the
    // iterator. Both keys go through here, so a document lacking either one is refused.
    const auto key = [&](const char* name) {
        if (block == document.value().end() || !block->is_object() || !block->contains(name) ||
            !(*block)[name].is_string()) {
            throw SettingsError(path + " has no settings." + name);
        }
        return platform::ServiceAddresses::backendKey((*block)[name].get<std::string>());
    };
    // Overwrites both keys. Flags are applied in the order given, so a --rest-key after
    // --keys-from-config wins and one before it is lost.
    settings.applicationId = key("backendlessApplicationId");
    settings.restKey = key("backendlessRESTAPIKey");
}

// Sets one setting from its text. A later call for the same name replaces the earlier value, which
// is how flags override the file.
void apply(ServerSettings& settings, const std::string& name, const std::string& value) {
    if (name == "bind") {
        settings.bind = value;
    } else if (name == "port") {
        // The range keeps the value within an int, so the cast loses nothing. The same holds for
        // the other casts below.
        settings.port = static_cast<int>(parseInteger(name, value, 0, 65535));
    } else if (name == "data-dir") {
        settings.dataDir = value;
    } else if (name == "database") {
        // rfind with position 0 can match only at the start, so this is a prefix test. The rest of
        // the address is not looked at here.
        if (value.rfind("postgresql://", 0) != 0 && value.rfind("postgres://", 0) != 0) {
            throw SettingsError("--database takes a postgresql:// address");
        }
        settings.database = value;
    } else if (name == "application-id") {
        settings.applicationId = value;
    } else if (name == "rest-key") {
        settings.restKey = value;
    } else if (name == "keys-from-config") {
        takeKeysFromConfig(settings, value);
    } else if (name == "token-lifetime") {
        settings.tokenLifetimeSeconds = parseDuration(value);
    } else if (name == "password-iterations") {
        settings.passwordIterations = static_cast<int>(parseInteger(name, value, 1, 10000000));
    } else if (name == "workers") {
        settings.workers = static_cast<int>(parseInteger(name, value, 1, 1024));
    } else if (name == "max-body-bytes") {
        settings.maxBodyBytes = parseInteger(name, value, 1024, 1LL << 30);
    } else if (name == "cert") {
        settings.cert = value;
    } else if (name == "key") {
        settings.key = value;
    } else if (name == "shipped-config") {
        settings.shippedConfig = value;
    } else if (name == "log") {
        settings.logFile = value;
    } else {
        throw SettingsError("unknown setting --" + name);
    }
}

// Has to agree with the branches of apply. A name with a branch but not listed here would be
// handed back as a flag of the command; a listed name without a branch would end as an unknown
// setting. The name "settings" is left out, so a settings file cannot name another one.
const std::vector<std::string>& settingNames() {
    static const std::vector<std::string> names{"bind",
                                                "port",
                                                "data-dir",
                                                "database",
                                                "application-id",
                                                "rest-key",
                                                "keys-from-config",
                                                "token-lifetime",
                                                "password-iterations",
                                                "workers",
                                                "max-body-bytes",
                                                "cert",
                                                "key",
                                                "shipped-config",
                                                "log"};
    return names;
}

bool isSettingName(const std::string& name) {
    for (const auto& known : settingNames()) {
        if (known == name) {
            return true;
        }
    }
    return false;
}

} // namespace

// Turns a number with an optional unit letter into seconds; without a letter the number is already
// in seconds.
std::int64_t parseDuration(const std::string& text) {
    if (text.empty()) {
        throw SettingsError("--token-lifetime needs a duration such as 30d, 12h or 3600s");
    }
    std::int64_t unit = 1;
    std::string digits = text;
    switch (text.back()) {
    case 'd':
        unit = 86400;
        digits.pop_back();
        break;
    case 'h':
        unit = 3600;
        digits.pop_back();
        break;
    case 'm':
        unit = 60;
        digits.pop_back();
        break;
    case 's':
        digits.pop_back();
        break;
    default:
        break;
    }
    // The limit of 3650 days is divided by the unit before the number is checked, so the product
    // cannot overflow. For "30d" the number may be up to 3650 and the result is 30 * 86400 =
    // 2592000; for "12h" the limit is 87600 and the result 43200. A lone "d" leaves no digits and
    // is refused.
    return parseInteger("token-lifetime", digits, 1, 3650LL * 86400 / unit) * unit;
}

// Derived from dataDir on each call. Parse fills in a default directory, so the path is complete
// once parsing is done.
std::string ServerSettings::sqliteFile() const {
    return (std::filesystem::path(dataDir) / "keyrush-server.sqlite").string();
}

// Appends to rest without clearing it, so the caller should pass an empty list. The order of the
// words left over is kept, which puts the command's name first when it was written before its
// flags.
ServerSettings ServerSettings::parse(const std::vector<std::string>& args, std::vector<std::string>& rest) {
    std::vector<std::pair<std::string, std::string>> flags;
    std::string settingsFile;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Words with a single dash, such as "-h", are no settings either and go back to the
        // caller.
        if (arg.rfind("--", 0) != 0) {
            rest.push_back(arg);
            continue;
        }
        std::string name = arg.substr(2);
        std::string value;
        bool joined = false;
        if (const auto equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            joined = true;
        }
        if (name != "settings" && !isSettingName(name)) {
            // The flag goes back whole and its value follows as the next plain word, so "--coins
            // 5" reaches the command as the same two words.
            rest.push_back(arg); // a flag of the command
            continue;
        }
        if (!joined) {
            if (i + 1 >= args.size()) {
                throw SettingsError("--" + name + " needs a value");
            }
            value = args[++i];
        }
        if (name == "settings") {
            settingsFile = value;
        } else {
            // Flags are only collected here, because the settings file may be named after them and
            // still has to be applied first.
            flags.emplace_back(name, value);
        }
    }
    ServerSettings settings;
    // With port 9000 in the file and --port 9100 on the command line, this step sets 9000 and the
    // loop over the flags then sets 9100, wherever --settings stood.
    if (!settingsFile.empty()) {
        const auto document = platform::JsonFile::parse(readText(settingsFile));
        if (!document || !document.value().is_object()) {
            throw SettingsError(settingsFile + " must be a JSON object of settings" +
                                (document ? std::string() : std::string(": ") + document.error()));
        }
        for (const auto& [name, value] : document.value().items()) {
            // Unknown keys stop the start, so a misspelt setting does not silently fall back to
            // its default.
            if (!isSettingName(name)) {
                throw SettingsError(settingsFile + ": unknown setting \"" + name + "\"");
            }
            if (value.is_string()) {
                apply(settings, name, value.get<std::string>());
            } else if (value.is_number_integer()) {
                // Back to text, so that 8642 and "8642" in the file go through the same range
                // check. Fractions, booleans, null and nested values are refused below.
                apply(settings, name, std::to_string(value.get<std::int64_t>()));
            } else {
                throw SettingsError(settingsFile + ": \"" + name + "\" must be a text or a whole number");
            }
        }
    }
    for (const auto& [name, value] : flags) {
        apply(settings, name, value);
    }
    // Done after the file and the flags, so the environment is consulted only when neither gave a
    // path. A path given as an empty text also gets the default.
    if (settings.dataDir.empty()) {
        settings.dataDir = defaultDataDir();
    }
    if (settings.shippedConfig.empty()) {
        settings.shippedConfig = defaultShippedConfig();
    }
    // True when exactly one of the two is set. Neither means plain HTTP, both mean HTTPS. The
    // check waits until here because one may come from the file and the other from a flag.
    if (settings.cert.empty() != settings.key.empty()) {
        throw SettingsError("HTTPS needs both --cert and --key");
    }
    return settings;
}

// The values in brackets are typed in by hand, so a changed default has to be changed here as
// well.
std::string ServerSettings::usage() {
    return "settings (flags, or keys of a JSON object given with --settings FILE):\n"
           "  --bind ADDRESS            listen address (127.0.0.1)\n"
           "  --port N                  port (8642; 0 picks a free one)\n"
           "  --data-dir DIR            where the SQLite database lives\n"
           "  --database postgresql://...  use PostgreSQL instead of SQLite\n"
           "  --application-id ID, --rest-key KEY   the backup service's keys, as the game sends them\n"
           "  --keys-from-config FILE   take both keys from a game configuration, as the game derives them\n"
           "  --token-lifetime 30d      how long a login token is good for (s, m, h, d)\n"
           "  --password-iterations N   PBKDF2 rounds for new passwords (120000)\n"
           "  --workers N               request threads (32)\n"
           "  --max-body-bytes N        largest request body (1048576)\n"
           "  --cert FILE --key FILE    serve HTTPS\n"
           "  --shipped-config FILE     catalogue served until one is published (assets/config.json)\n"
           "  --log FILE                request log (standard error)\n";
}

} // namespace keyrush::server
