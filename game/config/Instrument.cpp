/*
 * Builds an instrument from its settings and later gives it a difficulty. The level stays empty
 * until setLevelAndMultiplier accepts one of the three names, matched exactly and in lower case.
 */
#include "game/config/Instrument.hpp"

#include <stdexcept>
#include <utility>

namespace keyrush {

Instrument::Instrument(std::string instrumentId, std::string displayName, int iconFrame, double volumeValue,
                       double backTrackVolumeValue, int maxSampleLength, int position)
    : id(std::move(instrumentId))
    , name(std::move(displayName))
    , icon(iconFrame)
    , volume(volumeValue)
    , backTrackVolume(backTrackVolumeValue)
    , maxLength(maxSampleLength)
    , numericId(position) {}

bool Instrument::isLevel(std::string_view levelName) {
    return levelName == LEVEL_EASY || levelName == LEVEL_MEDIUM || levelName == LEVEL_HARD;
}

void Instrument::setLevelAndMultiplier(std::string_view levelName, double speedMultiplier) {
    // Checked before either field is written, so a refused level leaves the old level and
    // multiplier in place. The multiplier itself is stored unchecked.
    if (!isLevel(levelName)) {
        throw std::invalid_argument(std::string("Invalid level: ") + std::string(levelName));
    }
    level = std::string(levelName);
    multiplier = speedMultiplier;
}

} // namespace keyrush
