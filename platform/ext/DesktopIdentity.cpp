/*
 * Loads the user's random id from the data directory, or makes one and stores it. An id is
 * returned only if it was read from a valid file or has just been written successfully.
 */
#include "platform/ext/DesktopIdentity.hpp"

#include "platform/io/AtomicFile.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace platform {

namespace {
constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Drops trailing whitespace, including the newline loadOrCreate writes, which isValid would
// reject. A file that cannot be opened gives an empty string, so it too counts as invalid.
std::string readTrimmed(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string id = text.str();
    while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back())) != 0) {
        id.pop_back();
    }
    return id;
}
} // namespace

bool DesktopIdentity::isValid(std::string_view id) {
    return id.size() >= MIN_LENGTH && std::all_of(id.begin(), id.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0;
           });
}

std::string DesktopIdentity::makeId() {
    std::random_device entropy; // the system's source, not a seeded generator
    // Both bounds are inclusive, so the upper one is the last index.
    std::uniform_int_distribution<std::size_t> pick(0, ALPHABET.size() - 1);
    std::string id;
    id.reserve(LENGTH);
    for (std::size_t i = 0; i < LENGTH; ++i) {
        id += ALPHABET[pick(entropy)];
    }
    return id;
}

std::string DesktopIdentity::loadOrCreate(const std::filesystem::path& dataDir) {
    const auto file = dataDir / FILE_NAME;
    std::error_code error;
    // The error code keeps the call from throwing; a failed check reads as no file.
    if (std::filesystem::exists(file, error)) {
        if (std::string id = readTrimmed(file); isValid(id)) {
            return id;
        }
        // Kept for whoever wants to look; the account it named cannot be reached any more.
        std::filesystem::rename(file, dataDir / (std::string(FILE_NAME) + ".damaged"), error);
    }
    std::filesystem::create_directories(dataDir, error);
    const std::string id = makeId();
    const std::string line = id + "\n";
    const auto written =
        AtomicFile::write(file, {reinterpret_cast<const std::uint8_t*>(line.data()), line.size()});
    // An id that was not stored would differ at the next launch, so the caller gets an empty
    // string.
    if (!written.ok()) {
        return {};
    }
    ::chmod(file.c_str(), S_IRUSR | S_IWUSR);
    return id;
}

} // namespace platform
