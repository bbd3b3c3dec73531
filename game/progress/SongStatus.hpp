#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace keyrush {

class AppData;

// The progress of one song, or of one song with one instrument.
class SongStatus {
public:
    static constexpr int MAX_SCORE = 99999;
    static constexpr int MAX_STARS = 5;

    SongStatus() = default;
    // A locked status with no score, as a song the player has not reached yet.
    void init(std::string name, std::optional<std::string> instrument);

    // Both keep the larger of the old and the offered value, after the cap.
    void setBestScore(int score);
    void setStars(int count);
    [[nodiscard]] int bestScore() const { return bestScore_; }
    [[nodiscard]] int stars() const { return stars_; }

    // In per-instrument mode (song id - 1) x instruments + instrument position + 1, else the song id.
    [[nodiscard]] int getID(const AppData& appData) const;

    [[nodiscard]] nlohmann::json toJson() const;
    // Through the same setters, so stored values over the caps load capped.
    [[nodiscard]] static SongStatus fromJson(const nlohmann::json& object);

    std::string songName;
    std::optional<std::string> instrumentId;
    bool unlocked = false;

private:
    int bestScore_ = 0;
    int stars_ = 0;
};

} // namespace keyrush
