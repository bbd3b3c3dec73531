/*
 * Turns gifts into the JSON of the gift list and checks the shape of device ids. The list is keyed
 * by device, so giftListJson takes the id from each gift and giftJson leaves it out of the value.
 */
#include "app/keyrush-server/GiftList.hpp"

namespace keyrush::server {

nlohmann::json giftJson(const Gift& gift) {
    return nlohmann::json{{"id", gift.id},
                          {"coins", gift.coins},
                          {"notes", gift.notes},
                          {"unlockVideoSongs", gift.unlockVideoSongs},
                          {"unlockBonusSongs", gift.unlockBonusSongs},
                          {"unlockStarSongs", gift.unlockStarSongs},
                          {"unlockAllSongs", gift.unlockAllSongs},
                          {"unlockSongPlayer", gift.unlockSongPlayer}};
}

nlohmann::json giftListJson(const std::vector<Gift>& newest) {
    // Starts as an object so that an empty input gives {} and not null. If a device occurs twice,
    // its later gift replaces the earlier one.
    nlohmann::json list = nlohmann::json::object();
    for (const Gift& gift : newest) {
        list[gift.deviceId] = giftJson(gift);
    }
    return list;
}

// The id stays text, so leading zeros count: 0012345 passes and 12345 does not.
bool isDeviceId(std::string_view id) {
    if (id.size() != 7) {
        return false;
    }
    for (const char c : id) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

} // namespace keyrush::server
