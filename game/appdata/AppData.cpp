/*
 * Turns a configuration document into the live catalogue in two stages. The reading stage
 * (parseDocument, readDocument, readSongs) is static, builds separate objects and collects
 * problems; the applying stage (applySettings, applySongs) runs only when there are none, replaces
 * the model and calls the services. Settings come before songs, because the number of instruments
 * decides how many prices a song needs. Afterwards the lookups search the loaded lists, and
 * buildSongTracks() keeps tracks for one song at a time, remembered in lastSong.
 */
#include "game/appdata/AppData.hpp"

#include "game/config/ConfigReader.hpp"
#include "platform/io/JsonFile.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <unordered_map>

namespace keyrush {

namespace {

using Json = AppData::Json;
using Need = ConfigReader::Need;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The lengths are compared first because std::equal reads as many characters from b as a has.
    // The casts matter too: std::tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// What the song prices are checked against when the settings block itself has
// problems: its per-instrument flag and its number of instruments, as written.
AppSettings pricingOnly(const Json* settingsBlock) {
    AppSettings pricing;
    if (settingsBlock == nullptr) {
        return pricing;
    }
    const auto flag = settingsBlock->find("shouldGenerateSongsForEachInstrument");
    pricing.shouldGenerateSongsForEachInstrument =
        flag != settingsBlock->end() && flag->is_boolean() && flag->get<bool>();
    const auto list = settingsBlock->find("instruments");
    if (list != settingsBlock->end() && list->is_array()) {
        // Only the length of this list matters to readSong(), so the instruments are placeholders,
        // one for each array element, whether or not that element is itself valid.
        for (std::size_t at = 0; at < list->size(); ++at) {
            pricing.instruments.emplace_back("", "", 1, 1.0, 1.0, 2, static_cast<int>(at));
        }
    }
    return pricing;
}

// Reads one entry and returns a song, or null when a needed value is absent. It carries on after a
// bad value instead of returning at once, so one load can report several faults of the same song.
// A returned song is not proof of a good entry: the caller must also look at the problems.
std::shared_ptr<Song> readSong(ConfigReader& reader, const std::string& slug, const Json& entry,
                               const AppSettings& settings) {
    const std::string path = std::string("songs.") + slug;
    reader.setSong(slug);
    if (!entry.is_object()) {
        reader.problem(path, std::string("expected an object, found ") + ConfigReader::typeName(entry));
        return nullptr;
    }
    const auto name = reader.string(entry, "name", path);
    if (name) {
        // Problems are filed under the slug until the name is known, and under the name from here
        // on.
        reader.setSong(*name);
    }
    const auto artist = reader.string(entry, "artist", path);
    const auto id = reader.integer(entry, "id", path);
    const auto tempo = reader.integer(entry, "tempo", path);
    const auto speedUp = reader.number(entry, "speedUpMultiplier", path);
    const auto baseLength = reader.integer(entry, "baseLength", path);
    const auto octaveShift = reader.integer(entry, "octaveShift", path);
    const auto albumId = reader.integer(entry, "albumId", path);
    const auto volumeAdjust = reader.number(entry, "backTrackVolumeAdjust", path);
    const auto allowParallel = reader.boolean(entry, "allowParallelTiles", path, Need::Optional);
    // A zero or negative tempo or base length would give endless ticks and tiles.
    if (tempo && *tempo <= 0) {
        reader.problem(ConfigReader::join(path, "tempo"), "must be positive");
    }
    if (baseLength && *baseLength <= 0) {
        reader.problem(ConfigReader::join(path, "baseLength"), "must be positive");
    }
    // An absent optional means the prices could not be read, which rejects the song below; an
    // empty list was read but holds nothing.
    std::optional<std::vector<Price>> prices;
    if (const Json* list = reader.array(entry, "price", path)) {
        prices.emplace();
        const std::string pricePath = ConfigReader::join(path, "price");
        for (std::size_t at = 0; at < list->size(); ++at) {
            if (auto price = reader.price((*list)[at], ConfigReader::index(pricePath, at))) {
                prices->push_back(*price);
            } else {
                // One bad price discards the whole list, so the count check below does not add a
                // second, misleading problem about a shortened list.
                prices.reset();
                break;
            }
        }
        const std::size_t expected =
            settings.shouldGenerateSongsForEachInstrument ? settings.instruments.size() : 1;
        // With the per-instrument flag on, five instruments need exactly five prices; with it off,
        // one or more will do. If the flag is on but there are no instruments, an empty list
        // matches the expected 0 and is caught by the next branch instead.
        if (prices && settings.shouldGenerateSongsForEachInstrument && prices->size() != expected) {
            reader.problem(pricePath, std::string("has ") + std::to_string(prices->size()) + " prices for " +
                                          std::to_string(expected) + " instruments");
        } else if (prices && prices->empty()) {
            reader.problem(pricePath, "needs at least one price");
        }
    }
    TrackTexts texts;
    texts.main = reader.string(entry, "mainTrack", path).value_or("");
    texts.secondary = reader.string(entry, "secondaryTrack", path, Need::Optional);
    texts.others = reader.stringList(entry, "otherTracks", path).value_or(std::vector<std::string>{});
    texts.backVocal = reader.string(entry, "backVocalTracks", path, Need::Optional);
    texts.supportMains = reader.stringList(entry, "supportMainTracks", path, Need::Optional);
    // Tests presence, not range: a tempo of 0 still holds a value and passes here. The problem
    // recorded for it above is what makes the loaders refuse the songs.
    if (!name || !artist || !id || !tempo || !speedUp || !baseLength || !octaveShift || !albumId ||
        !volumeAdjust || !prices) {
        return nullptr;
    }
    auto song = std::make_shared<Song>(*name, *artist, *id, slug, *tempo, *speedUp, *baseLength, *octaveShift,
                                       *albumId, *volumeAdjust);
    song->setPrice(std::move(*prices));
    song->allowParallelTiles = allowParallel.value_or(false);
    song->trackTexts = std::move(texts);
    return song;
}

// Answers from the settings object by reference, not from a copy. AppData passes itself, and
// applySettings() assigns into that same object, so songs already holding this pricing see a
// changed flag without being touched. The reference also means it must not be asked once that
// AppData is gone.
class CataloguePricing final : public SongPricing {
public:
    explicit CataloguePricing(const AppSettings& settings)
        : settings_(settings) {}
    [[nodiscard]] bool pricesPerInstrument() const override {
        return settings_.shouldGenerateSongsForEachInstrument;
    }

private:
    const AppSettings& settings_;
};

} // namespace

AppData::AppData()
    : services_(std::make_shared<ServiceSetup>())
    , pricing_(std::make_shared<CataloguePricing>(*this)) {}

void AppData::setServiceSetup(std::shared_ptr<ServiceSetup> services) {
    // Null brings back a default ServiceSetup, so services_ is never null and the other methods
    // use it without checking.
    services_ = services ? std::move(services) : std::make_shared<ServiceSetup>();
}

std::optional<Json> AppData::parseDocument(std::string_view text, std::vector<ConfigProblem>& problems) {
    auto parsed = platform::JsonFile::parseOrderedLocated(text);
    if (!parsed.value) {
        problems.push_back({"", "", parsed.where, "invalid JSON: " + parsed.error});
        return std::nullopt;
    }
    if (!parsed.value->is_object()) {
        problems.push_back({"", "", std::nullopt,
                            std::string("the document must be a JSON object, found ") +
                                ConfigReader::typeName(*parsed.value)});
        return std::nullopt;
    }
    return std::move(parsed.value);
}

LoadResult AppData::loadDocumentText(std::string_view text) {
    LoadResult result;
    const auto document = parseDocument(text, result.problems);
    if (!document) {
        return result;
    }
    return loadDocument(*document);
}

std::optional<AppData::DocumentModels> AppData::readDocument(const Json& document,
                                                             std::string_view platformId,
                                                             std::vector<ConfigProblem>& problems) {
    // The caller's list may already hold problems, so success is judged by growth from this count
    // and not by an empty list.
    const std::size_t problemsBefore = problems.size();
    if (!document.is_object()) {
        problems.push_back({"", "", std::nullopt, "the document must be a JSON object"});
        return std::nullopt;
    }
    ConfigReader reader(problems);
    const Json* settingsBlock = reader.object(document, "settings", "");
    const Json* songsBlock = reader.object(document, "songs", "");
    const auto remote = reader.string(document, "remoteUrl", "");
    const auto metadata = reader.string(document, "metadataUrl", "");
    const auto dateEndpoint = reader.string(document, "dateEndpointUrl", "");
    const auto gifts = reader.string(document, "giftsUrl", "");
    std::optional<AppSettings> settings;
    if (settingsBlock != nullptr) {
        settings = AppSettings::read(*settingsBlock, platformId, problems);
    }
    std::vector<std::shared_ptr<Song>> built;
    if (songsBlock != nullptr) {
        // Songs are checked even when the settings failed, so both sets of problems come out of
        // one load.
        built = readSongs(*songsBlock, settings ? *settings : pricingOnly(settingsBlock), problems);
    }
    // The start song is looked up only when nothing else went wrong. Otherwise a song left out for
    // a bad field would also be reported as a start song that does not exist.
    if (settings && songsBlock != nullptr && problems.size() == problemsBefore) {
        const bool found = std::any_of(built.begin(), built.end(), [&](const std::shared_ptr<Song>& song) {
            return equalsIgnoringCase(song->name, settings->startSong);
        });
        if (!found) {
            reader.problem("settings.startSong",
                           std::string("no song is named \"") + settings->startSong + "\"");
        }
    }
    // The count is compared again because the start song check may have just added a problem, with
    // every value here present.
    if (problems.size() != problemsBefore || !settings || !remote || !metadata || !dateEndpoint || !gifts) {
        return std::nullopt;
    }
    // Optional: a catalogue without it has no cloud backup to reach.
    std::string backend;
    // A value that is not a string is treated like an absent one: the address stays empty and no
    // problem is recorded.
    if (const auto it = document.find("backendBaseUrl"); it != document.end() && it->is_string()) {
        backend = it->get<std::string>();
    }
    return DocumentModels{std::move(*settings), std::move(built), *remote,           *metadata,
                          *dateEndpoint,        *gifts,           std::move(backend)};
}

// Everything that can be refused is settled in readDocument(), before the first member changes.
// The settings are applied first and the songs second, and at("songs") finds its key because
// readDocument() has already required that block.
LoadResult AppData::loadDocument(const Json& document) {
    LoadResult result;
    auto models = readDocument(document, platform, result.problems);
    if (!models || !result.ok()) {
        return result;
    }
    applySettings(std::move(models->settings));
    applySongs(std::move(models->songs), document.at("songs"));
    remoteUrl = std::move(models->remoteUrl);
    metadataUrl = std::move(models->metadataUrl);
    dateEndpointUrl = std::move(models->dateEndpointUrl);
    giftsUrl = std::move(models->giftsUrl);
    backendBaseUrl = std::move(models->backendBaseUrl);
    return result;
}

LoadResult AppData::setAppSettings(const Json& settingsBlock) {
    LoadResult result;
    auto settings = AppSettings::read(settingsBlock, platform, result.problems);
    if (settings && result.ok()) {
        applySettings(std::move(*settings));
    }
    return result;
}

LoadResult AppData::setSongData(const Json& songsBlock) {
    LoadResult result;
    // This object serves as the settings here, so the price counts are checked against the
    // instruments loaded at this moment.
    auto built = readSongs(songsBlock, *this, result.problems);
    if (result.ok()) {
        applySongs(std::move(built), songsBlock);
    }
    return result;
}

std::vector<std::shared_ptr<Song>> AppData::readSongs(const Json& songsBlock, const AppSettings& settings,
                                                      std::vector<ConfigProblem>& problems) {
    std::vector<std::shared_ptr<Song>> built;
    ConfigReader reader(problems);
    if (!songsBlock.is_object()) {
        reader.problem("songs",
                       std::string("expected an object, found ") + ConfigReader::typeName(songsBlock));
        return built;
    }
    // Document order: it becomes the order of the song list and of the saved records.
    for (const auto& [slug, entry] : songsBlock.items()) {
        // Rejected entries are left out, so the list can be shorter than the block; callers tell a
        // full result from a partial one by the problems.
        if (auto song = readSong(reader, slug, entry, settings)) {
            built.push_back(std::move(song));
        }
    }
    // Entries sharing a name all play the last one's voices, as a lookup by name would find it.
    std::unordered_map<std::string, const Song*> lastByName;
    // Later entries overwrite earlier ones, which leaves the last song of each name in the map.
    // The raw pointers hold because built owns the songs throughout.
    for (const auto& song : built) {
        lastByName[song->name] = song.get();
    }
    // With entries named A, B, A the first takes the track texts of the third but keeps its own
    // price, tempo and id. Names must match exactly here, unlike in findSongByName().
    for (const auto& song : built) {
        if (const Song* last = lastByName.at(song->name); last != song.get()) {
            song->trackTexts = last->trackTexts;
        }
    }
    return built;
}

// Replaces only the AppSettings part of this object; songs and addresses stay. The assignment must
// come first, since the service calls below read the new instruments and keys from this object.
// These calls are repeated on each successful load, and a ServiceSetup installed later does not
// receive the earlier ones, so setServiceSetup() belongs before loading.
void AppData::applySettings(AppSettings built) {
    static_cast<AppSettings&>(*this) = std::move(built);
    ServiceSetup& services = *services_;
    for (const Instrument& instrument : instruments) {
        services.addSampleCache(instrument.id);
    }
    services.setupMenuMelody(uiSong);
    services.setupSharing(serviceKeys.nexusId, serviceKeys.storeUrl, twitterUsername, serviceKeys.storeId);
    services.setupNotifications(serviceKeys.nexusId);
    services.setupLeaderboards(serviceKeys.nexusId, serviceKeys.googlePlayClientID);
    services.setupCloudBackup(serviceKeys.backendlessApplicationId, serviceKeys.backendlessRESTAPIKey);
    services.registerChartboost(serviceKeys.chartboostAppId, serviceKeys.chartboostAppSignature);
    services.registerAdMob(serviceKeys.admobAppId, serviceKeys.admobInterstitialId,
                           serviceKeys.admobRewardedVideoId);
    services.registerAppLovin(serviceKeys.applovinSDKKey);
    services.registerAdColony(serviceKeys.adColonyAppId, serviceKeys.adColonyVideoZone);
}

void AppData::applySongs(std::vector<std::shared_ptr<Song>> built, const Json& songsBlock) {
    // The song built last belongs to the list being replaced. Its tracks are dropped for holders
    // that still keep it, and lastSong is cleared so that it does not keep the old song alive.
    if (lastSong) {
        lastSong->dropTracks();
        lastSong.reset();
    }
    songs = std::move(built);
    for (const auto& song : songs) {
        // Songs come out of readSongs() without a pricing, so each gets the shared one before
        // anyone can ask for its price.
        song->setPricing(pricing_);
    }
    // Copies the block, so songData stays valid after the caller's document has gone.
    songData = std::make_shared<const Json>(songsBlock);
}

void AppData::buildSongTracks(const std::shared_ptr<Song>& song) {
    // Asking for the same song again keeps its tracks. For the calls A, A, B the first builds A,
    // the second does nothing, and the third drops A and builds B. The test compares objects, not
    // names, so two songs sharing a name count as different.
    if (!song || song == lastSong) {
        return;
    }
    if (lastSong) {
        lastSong->dropTracks();
    }
    song->buildTracks();
    lastSong = song;
}

std::shared_ptr<Song> AppData::findSongByName(std::optional<std::string_view> songName) const {
    if (!songName) {
        return nullptr;
    }
    // When several songs share a name, the first in document order is returned.
    for (const auto& song : songs) {
        if (equalsIgnoringCase(song->name, *songName)) {
            return song;
        }
    }
    return nullptr;
}

std::optional<Instrument> AppData::findInstrumentById(std::string_view instrumentId) const {
    // Ids are compared with letter case, unlike song names. The result is a copy, so it survives a
    // later load that replaces the list.
    for (const Instrument& instrument : instruments) {
        if (instrument.id == instrumentId) {
            return instrument;
        }
    }
    return std::nullopt;
}

std::optional<Item> AppData::findItemById(std::string_view itemId) const {
    for (const Item& item : items) {
        if (item.id == itemId) {
            return item;
        }
    }
    return std::nullopt;
}

// Delays are in seconds: 36 hours is 36 * 3600 = 129600. Any debugLevel other than 0 puts an extra
// reminder in front, due after 60000 / 10000 = 6 seconds.
std::vector<AppData::Reminder> AppData::getReminderSchedule(int debugLevel) {
    const std::string daily = "Come get your daily bonuses and play your favourite songs.";
    std::vector<Reminder> reminders;
    if (debugLevel != 0) {
        reminders.push_back({NOTIFICATION_ID_DEBUG, 60000.0 / 10000.0, daily, true});
    }
    reminders.push_back({NOTIFICATION_ID_36_HOURS, 129600.0, daily, true});
    reminders.push_back({NOTIFICATION_ID_48_HOURS, 172800.0,
                         "Been a while ehh? Time to relax and play your favourite songs.", false});
    reminders.push_back({NOTIFICATION_ID_72_HOURS, 259200.0,
                         "Come get your daily bonuses and play your favourite songs!", false});
    reminders.push_back({NOTIFICATION_ID_96_HOURS, 345600.0, daily, false});
    return reminders;
}

void AppData::registerDailyNotifications(int debugLevel) const {
    for (const Reminder& reminder : getReminderSchedule(debugLevel)) {
        services_->scheduleNotification(reminder.id, reminder.delaySeconds, reminder.message, gameName,
                                        reminder.important);
    }
}

std::optional<std::string> AppData::leaderboardAt(std::size_t position) const {
    // Configurations may list fewer boards than there are songs, so a position past the end gives
    // none.
    if (position >= leaderboards.size()) {
        return std::nullopt;
    }
    return leaderboards[position];
}

std::optional<std::string> AppData::getTotalStarsLeaderboardId() const {
    return leaderboardAt(0);
}

std::optional<std::string> AppData::getTotalGamesPlayedLeaderboardId() const {
    return leaderboardAt(1);
}

// Positions 0 and 1 hold the two total boards, so song boards start at 2. Combined boards give one
// board to each run of as many numbers as there are instruments: with three, numbers 1 to 3 map to
// position 2 and number 4 to position 3. Without combining, number 4 maps to position 5.
std::optional<int> AppData::getSongLeaderboardPosition(int songNumber) const {
    if (songNumber < 1) {
        return std::nullopt;
    }
    if (combinedLeaderboards) {
        // Without instruments the division below would be by zero.
        if (instruments.empty()) {
            return std::nullopt;
        }
        return (songNumber - 1) / static_cast<int>(instruments.size()) + 2;
    }
    return songNumber - 1 + 2;
}

std::optional<std::string> AppData::getSongLeaderboardId(int songNumber) const {
    const auto position = getSongLeaderboardPosition(songNumber);
    if (!position) {
        return std::nullopt;
    }
    // The position is at least 2 whenever there is one, so the cast to an unsigned type cannot
    // wrap.
    return leaderboardAt(static_cast<std::size_t>(*position));
}

} // namespace keyrush
