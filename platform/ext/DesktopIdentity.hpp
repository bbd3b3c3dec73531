#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The desktop's game-services identity: a random id made once per user and kept in the
// writable directory. The cloud backup derives its account password from it, so the id is
// the secret that opens the player's backup: it is never logged or shown, and carrying
// progress to another installation means copying this file there.
class DesktopIdentity {
public:
    static constexpr const char* FILE_NAME = "game-services-id";
    static constexpr std::size_t LENGTH = 32;
    static constexpr std::size_t MIN_LENGTH = 20;

    // The id kept in dataDir, made (and kept, readable by the user alone) when there is none.
    // An unreadable or malformed file is moved aside and a new id made; empty when no id
    // could be kept, so nothing signs in with an id that would change on the next launch.
    [[nodiscard]] static std::string loadOrCreate(const std::filesystem::path& dataDir);
    // At least MIN_LENGTH characters, letters and digits only.
    [[nodiscard]] static bool isValid(std::string_view id);
    // LENGTH letters and digits from the system's entropy source.
    [[nodiscard]] static std::string makeId();
};

} // namespace platform
