#pragma once

#include <string>
#include <string_view>

namespace keyrush {

// A playable instrument: its sample folder, display data and difficulty.
class Instrument {
public:
    static constexpr std::string_view LEVEL_EASY = "easy";
    static constexpr std::string_view LEVEL_MEDIUM = "medium";
    static constexpr std::string_view LEVEL_HARD = "hard";

    Instrument(std::string instrumentId, std::string displayName, int iconFrame, double volumeValue,
               double backTrackVolumeValue, int maxSampleLength, int position);

    // Throws std::invalid_argument("Invalid level: " + level) for any other level.
    void setLevelAndMultiplier(std::string_view levelName, double speedMultiplier);
    [[nodiscard]] static bool isLevel(std::string_view levelName);

    std::string id;
    std::string name;
    int icon = 1;
    double volume = 1.0;
    double backTrackVolume = 1.0;
    int maxLength = 2;
    int numericId = 0;
    std::string level;
    double multiplier = 1.0;
};

} // namespace keyrush
