#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace keyrush {

class PersistentData;

// Rewarded videos counted towards unlocking one song (by name) or one item (by id).
class VideoCurrencyStatus {
public:
    static constexpr std::string_view TYPE_SONG = "song";
    static constexpr std::string_view TYPE_ITEM = "item";

    // Whether the count has reached the video price; with unlockIfReached the target is
    // unlocked at once. Fills remainingWatchesToUnlock for a price not reached yet.
    bool checkCompletion(PersistentData& progress, bool unlockIfReached = true);

    [[nodiscard]] nlohmann::json toJson() const;
    [[nodiscard]] static VideoCurrencyStatus fromJson(const nlohmann::json& object);

    std::string id;
    int videosWatched = 0;
    std::string type;
    // Written once computed, never read back.
    std::optional<int> remainingWatchesToUnlock;
};

} // namespace keyrush
