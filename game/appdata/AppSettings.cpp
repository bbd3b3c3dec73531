/*
 * Turns the settings block of the JSON configuration into an AppSettings for one platform. A
 * ConfigReader fetches the values one by one and appends what it finds wrong to the caller's
 * problem list, while reading carries on so that one pass shows as many faults as possible.
 * Cross-checks follow where values depend on each other: repeated instrument ids, and a start
 * instrument that must exist. Only at the end is the list's size compared with its size on entry;
 * if it grew, the half-filled settings are dropped, otherwise the menu song is built and the whole
 * is returned.
 */
#include "game/appdata/AppSettings.hpp"

#include "game/config/ConfigReader.hpp"
#include "game/config/PlatformId.hpp"
#include "game/music/Song.hpp"

#include <set>

namespace keyrush {

namespace {

using Json = ConfigReader::Json;
using Need = ConfigReader::Need;
constexpr std::string_view SETTINGS = "settings";

// Copies a read value into its field; a missing value leaves the field as it is
// (the read has already recorded the problem).
template <typename T> void assign(T& field, std::optional<T> value) {
    if (value) {
        // The field and the optional must hold the same type, or T cannot be deduced. The value is
        // this function's own copy, so moving out of it leaves a caller's named optional
        // untouched.
        field = std::move(*value);
    }
}

// Builds one entry of the instruments array, or gives none once the reason is recorded. The
// position is the entry's index in the array and is handed to the instrument.
std::optional<Instrument> readInstrument(ConfigReader& reader, const Json& entry, const std::string& path,
                                         int position) {
    if (!entry.is_object()) {
        reader.problem(path, std::string("expected an object, found ") + ConfigReader::typeName(entry));
        return std::nullopt;
    }
    // All fields are read before any is judged, so an entry with a bad icon and a missing name
    // reports both at once.
    const auto id = reader.string(entry, "id", path);
    const auto name = reader.string(entry, "name", path);
    const auto icon = reader.integer(entry, "icon", path);
    const auto volume = reader.number(entry, "volume", path);
    const auto backTrackVolume = reader.number(entry, "backTrackVolume", path);
    const auto maxLength = reader.integer(entry, "maxLength", path);
    const auto level = reader.string(entry, "level", path);
    const auto multiplier = reader.number(entry, "speedMultiplier", path);
    if (level && !Instrument::isLevel(*level)) {
        reader.problem(ConfigReader::join(path, "level"), std::string("Invalid level: ") + *level);
        return std::nullopt;
    }
    if (!id || !name || !icon || !volume || !backTrackVolume || !maxLength || !level || !multiplier) {
        return std::nullopt;
    }
    // Past the test above every optional holds a value, and the level is known to be a valid one,
    // so setLevelAndMultiplier gets only accepted levels.
    Instrument instrument(*id, *name, *icon, *volume, *backTrackVolume, *maxLength, position);
    instrument.setLevelAndMultiplier(*level, *multiplier);
    return instrument;
}

} // namespace

std::optional<AppSettings> AppSettings::read(const Json& settings, std::string_view platform,
                                             std::vector<ConfigProblem>& problems) {
    // The list may already hold problems from elsewhere, so success is judged by growth: 3 on
    // entry and 3 at the end is a success, 3 and then 4 is a failure.
    const std::size_t problemsBefore = problems.size();
    ConfigReader reader(problems);
    if (!settings.is_object()) {
        reader.problem(std::string(SETTINGS),
                       std::string("expected an object, found ") + ConfigReader::typeName(settings));
        return std::nullopt;
    }
    // Only an exact match selects the Android values; any other platform text falls through to the
    // iOS ones.
    const bool android = platform == PlatformId::ANDROID;
    const std::string path(SETTINGS);
    AppSettings built;

    assign(built.versionNumber, reader.integer(settings, "versionNumber", path));
    assign(built.releaseNotes, reader.string(settings, "releaseNotes", path, Need::Optional));

    // True only if the array was found and each entry gave an instrument. The startInstrument
    // check near the end needs this, because an id can only be called unknown when the list is
    // complete.
    bool instrumentsRead = false;
    if (const Json* instruments = reader.array(settings, "instruments", path)) {
        instrumentsRead = true;
        std::set<std::string> ids;
        for (std::size_t at = 0; at < instruments->size(); ++at) {
            const std::string entryPath = ConfigReader::index(ConfigReader::join(path, "instruments"), at);
            if (auto instrument =
                    readInstrument(reader, (*instruments)[at], entryPath, static_cast<int>(at))) {
                // insert gives false for an id already in the set. The repeated instrument is
                // still added below, which does no harm as the recorded problem makes the whole
                // read return none. The id has to be used before the instrument is moved from.
                if (!ids.insert(instrument->id).second) {
                    reader.problem(ConfigReader::join(entryPath, "id"),
                                   std::string("instrument id \"") + instrument->id + "\" is used twice");
                }
                built.instruments.push_back(std::move(*instrument));
            } else {
                instrumentsRead = false;
            }
        }
        // An empty array leaves instrumentsRead true, which is why the startInstrument check also
        // tests for an empty list.
        if (instruments->empty()) {
            reader.problem(ConfigReader::join(path, "instruments"), "at least one instrument is needed");
        }
    }

    assign(built.albums, reader.stringList(settings, "albums", path));
    assign(built.backVocalInstrumentId, reader.string(settings, "backVocalInstrumentId", path));
    assign(built.startSong, reader.string(settings, "startSong", path));
    assign(built.startInstrument, reader.string(settings, "startInstrument", path));
    assign(built.shouldGenerateSongsForEachInstrument,
           reader.boolean(settings, "shouldGenerateSongsForEachInstrument", path));
    assign(built.topBarClassName, reader.string(settings, "topBarClassName", path));
    assign(built.serverBackupEnabled, reader.boolean(settings, "serverBackupEnabled", path));
    assign(built.combinedLeaderboards, reader.boolean(settings, "combinedLeaderboards", path));
    assign(built.normalColorHighlight, reader.string(settings, "normalColorHighlight", path));
    assign(built.specialColorHighlight, reader.string(settings, "specialColorHighlight", path));
    assign(built.gameName, reader.string(settings, "gameName", path));
    assign(built.twitterUsername, reader.string(settings, "twitterUsername", path));
    assign(built.hashtag, reader.string(settings, "hashtag", path));
    assign(built.versionCode, reader.string(settings, "versionCode", path));
    assign(built.uiTrack, reader.string(settings, "uiTrack", path));

    ServiceKeys& keys = built.serviceKeys;
    // Both platforms' values are read before one is chosen, so a read for Android still reports a
    // missing storeUrlIOS.
    const auto storeUrlAndroid = reader.string(settings, "storeUrlAndroid", path);
    const auto storeUrlIOS = reader.string(settings, "storeUrlIOS", path);
    const auto bundleIdAndroid = reader.string(settings, "bundleIdAndroid", path);
    const auto appleId = reader.string(settings, "appleId", path);
    assign(keys.nexusId, reader.string(settings, "nexusId", path));
    assign(keys.storeUrl, android ? storeUrlAndroid : storeUrlIOS);
    assign(keys.storeId, android ? bundleIdAndroid : appleId);
    assign(keys.googlePlayClientID, reader.string(settings, "googlePlayClientID", path));
    assign(keys.backendlessApplicationId, reader.string(settings, "backendlessApplicationId", path));
    assign(keys.backendlessRESTAPIKey, reader.string(settings, "backendlessRESTAPIKey", path));

    if (const Json* bonus = reader.object(settings, "dailyBonus", path)) {
        assign(built.dailyBonus, reader.price(*bonus, ConfigReader::join(path, "dailyBonus")));
    }
    assign(built.coinsPerVideo, reader.integer(settings, "coinsPerVideo", path));
    assign(built.notesPerVideo, reader.integer(settings, "notesPerVideo", path));
    assign(built.videoWatchLimitBetweenGames, reader.integer(settings, "videoWatchLimitBetweenGames", path));
    assign(built.wheelIntervalInMilliseconds, reader.number(settings, "wheelIntervalInMilliseconds", path));

    if (const Json* items = reader.array(settings, "items", path)) {
        for (std::size_t at = 0; at < items->size(); ++at) {
            const Json& entry = (*items)[at];
            const std::string entryPath = ConfigReader::index(ConfigReader::join(path, "items"), at);
            if (!entry.is_object()) {
                reader.problem(entryPath,
                               std::string("expected an object, found ") + ConfigReader::typeName(entry));
                continue;
            }
            const auto id = reader.string(entry, "id", entryPath);
            const auto name = reader.string(entry, "name", entryPath);
            std::optional<Price> price;
            if (const Json* priceEntry = reader.object(entry, "price", entryPath)) {
                price = reader.price(*priceEntry, ConfigReader::join(entryPath, "price"));
            }
            if (id && name && price) {
                built.items.emplace_back(*id, *name, *price);
            }
        }
    }

    // Both platforms' keys are read, so a document that lacks one is caught on every platform.
    std::optional<std::string> adKeys[2][7];
    // The order here is tied to the indexes 0 to 6 used when the chosen keys are assigned below;
    // moving a name means moving its assignment too.
    const char* const adKeyNames[7] = {"chartboostAppId",     "chartboostAppSignature", "admobAppId",
                                       "admobInterstitialId", "admobRewardedVideoId",   "adColonyAppId",
                                       "adColonyVideoZone"};
    for (int platformIndex = 0; platformIndex < 2; ++platformIndex) {
        for (int key = 0; key < 7; ++key) {
            // For key 2 this reads admobAppIdIOS in the first round and admobAppIdAndroid in the
            // second, which makes row 1 the Android one.
            adKeys[platformIndex][key] = reader.string(
                settings, std::string(adKeyNames[key]) + (platformIndex == 0 ? "IOS" : "Android"), path);
        }
    }
    const auto& chosen = adKeys[android ? 1 : 0];
    assign(keys.chartboostAppId, chosen[0]);
    assign(keys.chartboostAppSignature, chosen[1]);
    assign(keys.admobAppId, chosen[2]);
    assign(keys.admobInterstitialId, chosen[3]);
    assign(keys.admobRewardedVideoId, chosen[4]);
    assign(keys.adColonyAppId, chosen[5]);
    assign(keys.adColonyVideoZone, chosen[6]);
    assign(keys.applovinSDKKey, reader.string(settings, "applovinSDKKey", path));

    const auto leaderboardsIOS = reader.stringList(settings, "leaderboardsIOS", path);
    const auto leaderboardsAndroid = reader.stringList(settings, "leaderboardsAndroid", path);
    assign(built.leaderboards, android ? leaderboardsAndroid : leaderboardsIOS);

    // A document may leave out promo, but one that has it needs all five texts, both links
    // included, whichever platform is in use.
    if (const Json* promo = reader.object(settings, "promo", path, Need::Optional)) {
        const std::string promoPath = ConfigReader::join(path, "promo");
        const auto title = reader.string(*promo, "title", promoPath);
        const auto description = reader.string(*promo, "description", promoPath);
        const auto label = reader.string(*promo, "label", promoPath);
        const auto linkIOS = reader.string(*promo, "linkIOS", promoPath);
        const auto linkAndroid = reader.string(*promo, "linkAndroid", promoPath);
        if (title && description && label && linkIOS && linkAndroid) {
            built.promo.emplace().initWithData(*title, *description, *label, *linkIOS, *linkAndroid,
                                               platform);
        }
    }
    assign(built.metadataVersionNumber, reader.integer(settings, "metadataVersionNumber", path));

    // Checked only against a complete, non-empty list. If one entry were broken and
    // startInstrument named it, the lookup would fail and add a misleading second problem to the
    // real one.
    if (instrumentsRead && !built.startInstrument.empty() && !built.instruments.empty()) {
        bool found = false;
        for (const Instrument& instrument : built.instruments) {
            found = found || instrument.id == built.startInstrument;
        }
        if (!found) {
            reader.problem(ConfigReader::join(path, "startInstrument"),
                           std::string("no instrument has the id \"") + built.startInstrument + "\"");
        }
    }

    // This has to stay after the last check, as a problem recorded later would not stop the
    // settings from being returned.
    if (problems.size() != problemsBefore) {
        return std::nullopt;
    }
    // uiSong is made only once the read has succeeded, so uiTrack is known to have been found. The
    // pointer is shared: a copy of the settings refers to the same Song.
    built.uiSong = std::make_shared<Song>("UISoung", "", 0, "uiSong", 120, 1.05, 8, 0, 0, 1.0);
    built.uiSong->initWithRawData(built.uiTrack, std::string(), {}, std::string());
    return built;
}

} // namespace keyrush
