#pragma once

#include "platform/io/IoResult.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

// The desktop's game service: submitted scores kept per leaderboard in a file of the
// writable directory, the best of each player with the count and time of submissions.
class LeaderboardBook {
public:
    static constexpr const char* FILE_NAME = "leaderboards.json";

    // Removes the temporary files that a writer killed mid-write left in dataDir.
    explicit LeaderboardBook(std::filesystem::path dataDir);

    // Keeps the score when it beats the player's best; the file is rewritten at once.
    IoStatus submit(const std::string& leaderboardId, const std::string& playerId, int score,
                    std::int64_t atMs);
    // {"board": {"player": {"best": n, "last": n, "submissions": n, "lastSubmittedAt": ms}}}
    [[nodiscard]] nlohmann::json read() const;
    [[nodiscard]] const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

} // namespace platform
