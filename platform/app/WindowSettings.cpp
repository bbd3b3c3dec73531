/*
 * Reads and writes the window choice as a one-key JSON object, falling back to the defaults on
 * load whenever the file does not give a usable value.
 */
#include "platform/app/WindowSettings.hpp"

#include "platform/io/AtomicFile.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <system_error>

namespace platform {

WindowSettings WindowSettings::load(const std::filesystem::path& dataDir) {
    WindowSettings settings;
    std::ifstream in(dataDir / FILE_NAME, std::ios::binary);
    if (!in) {
        return settings;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // With exceptions off, broken JSON yields a discarded value, which is not an object and so
    // fails the next test.
    const auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_object() && doc.contains("fullscreen") && doc["fullscreen"].is_boolean()) {
        settings.fullscreen = doc["fullscreen"].get<bool>();
    }
    return settings;
}

bool WindowSettings::save(const std::filesystem::path& dataDir) const {
    // An error here is dropped; the result comes from the file write alone.
    std::error_code ignored;
    std::filesystem::create_directories(dataDir, ignored);
    const std::string text = nlohmann::json{{"fullscreen", fullscreen}}.dump() + "\n";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return AtomicFile::write(dataDir / FILE_NAME, {bytes, text.size()}).ok();
}

} // namespace platform
