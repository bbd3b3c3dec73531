/*
 * Decides whether enough rewarded videos were watched for a song or an item and unlocks it through
 * the progress object, with prices read from the app configuration at each call.
 */
#include "game/progress/VideoCurrencyStatus.hpp"

#include "game/appdata/AppData.hpp"
#include "game/progress/JsonValues.hpp"
#include "game/progress/PersistentData.hpp"

namespace keyrush {

bool VideoCurrencyStatus::checkCompletion(PersistentData& progress, bool unlockIfReached) {
    const AppData& appData = AppData::getInstance();
    if (type == TYPE_SONG) {
        const auto song = appData.findSongByName(id);
        if (!song) {
            return false;
        }
        for (const auto& instrument : appData.instruments) {
            const auto price = song->getPrice(instrument);
            if (!price || price->currency != Price::CURRENCY_TYPE_VIDEO) {
                continue;
            }
            // Instruments are tried in configuration order and the first price met ends the
            // search, so one call unlocks at most one of them. With a price of 5 and 3 watched, 2
            // remain.
            if (price->value <= videosWatched) {
                if (unlockIfReached) {
                    progress.unlockSong(song->name, instrument.id);
                }
                return true;
            }
            remainingWatchesToUnlock = price->value - videosWatched;
        }
        return false;
    }
    // A type other than the song type lands here; an id the configuration lacks counts as not
    // completed.
    const auto item = appData.findItemById(id);
    if (!item) {
        return false;
    }
    if (item->price.value <= videosWatched) {
        if (unlockIfReached) {
            progress.unlockItem(id);
        }
        return true;
    }
    remainingWatchesToUnlock = item->price.value - videosWatched;
    return false;
}

nlohmann::json VideoCurrencyStatus::toJson() const {
    nlohmann::json object = {{"id", id}, {"videosWatched", videosWatched}, {"type", type}};
    // The key is left out until a check has computed a value.
    if (remainingWatchesToUnlock) {
        object["remainingWatchesToUnlock"] = *remainingWatchesToUnlock;
    }
    return object;
}

VideoCurrencyStatus VideoCurrencyStatus::fromJson(const nlohmann::json& object) {
    VideoCurrencyStatus status;
    status.id = json_values::text(object, "id");
    status.videosWatched = json_values::count(object, "videosWatched");
    status.type = json_values::text(object, "type");
    return status;
}

} // namespace keyrush
