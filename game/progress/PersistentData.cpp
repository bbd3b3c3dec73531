// Longer than 600 lines on purpose: one saved record, with every field's write-through setter, the
// song, item and video statuses and the start-up checks that keep them consistent. Everything here
// changes the same record through the same save (see the sections below); split, a field's setter
// would sit apart from the checks that repair it.
#include "game/progress/PersistentData.hpp"

#include "game/appdata/AppData.hpp"
#include "game/progress/JsonValues.hpp"
#include "platform/io/JsonFile.hpp"
#include "platform/io/JsonNumber.hpp"
#include "platform/store/LocalStore.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>

namespace keyrush {

namespace {

using Json = nlohmann::json;
namespace jv = json_values;

// A balance stops at the largest int: an operator's huge gift must not wrap it round to a
// negative total or a zero balance.
int addWithinInt(int balance, int amount) {
    // The sum is formed in 64 bits, where two ints cannot overflow, and then clamped: 2147483000 +
    // 1000 gives 2147483647.
    const auto sum = static_cast<std::int64_t>(balance) + amount;
    return static_cast<int>(
        std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Holds the environment that the default constructor copies. Set it before the object is built; a
// later change does not reach an object that already exists.
PersistentData::Environment& environmentSlot() {
    static PersistentData::Environment environment;
    return environment;
}

// Dates are kept as dates, not as bare numbers: {"$date": milliseconds since 1970}.
Json dateValue(std::optional<DateMs> date) {
    return date ? Json{{"$date", *date}} : Json(nullptr);
}

std::optional<DateMs> readDate(const Json& record, const char* key) {
    const auto* value = jv::member(record, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    // Accepts the wrapped form and a bare number alike: {"$date": 1000} and 1000 are both handed
    // on as 1000. An object without "$date" reads as no date.
    const Json* number = value->is_object() ? jv::member(*value, "$date") : value;
    if (number == nullptr) {
        return std::nullopt;
    }
    return platform::wholeNumber<DateMs>(*number);
}

// A status text as saved: an object, or nothing usable.
Json parseStatusText(const Json& record, const char* key) {
    const auto text = jv::optionalText(record, key);
    if (!text) {
        return Json::object();
    }
    auto parsed = platform::JsonFile::parse(*text);
    // Broken text and valid JSON of another kind, such as an array, both become an empty object,
    // so the loading loops find no entries and the start-up checks fill in the defaults.
    return parsed && parsed.value().is_object() ? std::move(parsed).value() : Json::object();
}

// The status texts are JSON inside the record; one nested beyond the reader's limit names it.
std::optional<std::string> statusTextNestedTooDeep(const Json& record) {
    // Returns the first key whose text is too deep. Text that is broken in another way passes here
    // and is later read as empty by parseStatusText.
    for (const char* key : {"songStatuses", "itemStatuses", "videoCurrencyStatuses"}) {
        const auto text = jv::optionalText(record, key);
        if (text && platform::JsonFile::parseLocated(*text).tooDeep) {
            return std::string(key);
        }
    }
    return std::nullopt;
}

double defaultRandom01() {
    // Seeded once, on the first call, and shared by all later calls.
    static std::mt19937_64 generator{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

} // namespace

void PersistentData::setEnvironment(Environment environment) {
    environmentSlot() = std::move(environment);
}

PersistentData::PersistentData()
    : PersistentData(environmentSlot()) {}

// Opens the store, then either sets up a first run or loads the record, and saves the result.
// AppData must already hold its songs, instruments and items, because the checks called from here
// build the statuses from them.
PersistentData::PersistentData(Environment environment)
    : environment_(std::move(environment))
    , musicListScrollData_(std::make_unique<Json>()) {
    // With a default object in place, the rest of the class can call the services without a null
    // check.
    if (!environment_.services) {
        environment_.services = std::make_shared<ProgressServices>();
    }
    if (!environment_.random01) {
        environment_.random01 = &defaultRandom01;
    }

    auto opened = platform::LocalStore::open(environment_.storeFile);
    store_ = std::move(opened.store);
    storeWasDamaged_ = opened.wasDamaged;
    storeError_ = opened.error;
    storeMovedAsideTo_ = opened.movedAsideTo.string();
    if (opened.wasDamaged) {
        log("The saved progress could not be used (" + opened.setAsideBecause + ") and was moved to " +
            opened.movedAsideTo.string());
    }

    // Must come before didInit is looked up, so that an ignored record leads to a first run.
    if (environment_.ignorePersistence) {
        store_->clear();
    }
    if (const auto refused = statusTextNestedTooDeep(store_->record())) {
        // Read, it would be taken as empty and overwritten: kept aside whole instead.
        const auto movedTo = store_->setAside();
        storeWasDamaged_ = true;
        // An empty path means that the move failed, which is reported as an error; otherwise the
        // error text is cleared.
        storeError_ = movedTo.empty() ? "cannot move " + environment_.storeFile.string() + " aside" : "";
        log("The saved " + *refused + " nest too deep; the saved progress was moved to " + movedTo.string());
    }
    const auto* didInit = store_->find("didInit");
    // A didInit of the wrong type counts as absent and starts a first run.
    if (didInit == nullptr || !didInit->is_boolean() || !didInit->get<bool>()) {
        firstRunInitialisation();
    } else {
        loadGameState();
    }
    // Serves both branches: the first run has cleared the id, and a loaded record may lack one.
    ensureDeviceId();
    if (environment_.unlockAllSongs) {
        // Runs after songCheck has filled the ordered list. Its pointers are shared with
        // songStatuses_, so the write below picks up the change.
        for (const auto& status : orderedSongStatuses_) {
            status->unlocked = true;
        }
        writeSongStatuses();
    }
    save();
    dumpInfo();
}

// Defined here because deleting the JSON value held by the unique_ptr needs its complete type.
PersistentData::~PersistentData() = default;

const Json& PersistentData::musicListScrollData() const {
    return *musicListScrollData_;
}

const Json& PersistentData::record() const {
    return store_->record();
}

PersistentData::Batch::Batch(PersistentData& progress)
    : progress_(progress) {
    // Batches may nest; the depth counts how many are open, and saving waits until the outermost
    // one ends.
    ++progress_.batchDepth_;
}

PersistentData::Batch::~Batch() {
    // Writes once if a save was asked for while the batch was open, and not at all otherwise. The
    // flag is cleared first so that the next batch starts fresh.
    if (--progress_.batchDepth_ == 0 && progress_.batchUnsaved_) {
        progress_.batchUnsaved_ = false;
        progress_.save();
    }
}

void PersistentData::save() {
    // Inside a batch the request is just noted. The fields and the record have already changed, so
    // the later save covers every setter called until then.
    if (batchDepth_ > 0) {
        batchUnsaved_ = true;
        return;
    }
    const auto result = store_->save();
    // A failure is logged and handed to the services. Callers get no result, and the values in
    // memory stay as they were set.
    if (!result.ok()) {
        log("Saving failed: " + result.message);
        environment_.services->onSaveFailed(result.message);
    }
}

void PersistentData::store(const char* key, Json value) {
    // Changes the record without saving it, so several values can be stored before one save().
    store_->set(key, std::move(value));
}

bool PersistentData::perInstrument() const {
    return AppData::getInstance().shouldGenerateSongsForEachInstrument;
}

std::string PersistentData::statusInstrumentKey(const std::string& instrumentId) const {
    // When songs are not kept per instrument, all instruments share one key, which lets both modes
    // use the same nested map.
    return perInstrument() ? instrumentId : std::string();
}

// --- start-up ---

void PersistentData::firstRunInitialisation() {
    // Sets the fields in memory first and then mirrors them into the record. A new plain field
    // needs both steps here, besides its line in loadGameState.
    log("Initializing new persistent data object.");
    const AppData& appData = AppData::getInstance();
    selectedSongName_ = appData.startSong;
    selectedInstrumentId_ = appData.startInstrument;
    playerCoins_ = playerNotes_ = totalPlayerCoins_ = totalPlayerNotes_ = 0;
    totalGamesPlayed_ = totalWheelSpins_ = 0;
    metadataVersionNumber_ = versionNumber_ = 1;
    notificationsEnabled_ = true;
    lastBonusDate_.reset();
    lastWheelSpinDate_.reset();
    isCurrentSpinExtra_ = false;
    *musicListScrollData_ = nullptr;
    recGameScore_ = recGameCoins_ = recGameStars_ = 0;
    lastGiftId_ = 0;
    deviceId_.clear();

    store("selectedSongName", selectedSongName_);
    store("selectedInstrumentId", selectedInstrumentId_);
    for (const char* key :
         {"playerCoins", "playerNotes", "totalPlayerCoins", "totalPlayerNotes", "totalGamesPlayed",
          "totalWheelSpins", "recGameScore", "recGameCoins", "recGameStars", "lastGiftId"}) {
        store(key, 0);
    }
    store("metadataVersionNumber", 1);
    store("versionNumber", 1);
    store("notificationsEnabled", true);
    store("lastBonusDate", nullptr);
    store("lastWheelSpinDate", nullptr);
    store("isCurrentSpinExtra", false);
    store("musicListScrollData", nullptr);

    songStatuses_.clear();
    // songCheck must come before unlockSong, which finds no status to unlock until the entries
    // exist.
    songCheck();
    // Also writes the song statuses and saves. With the total notes at 0, it asks for a backup
    // sync only if the backup's total is no higher than that.
    unlockSong(appData.startSong, appData.startInstrument);
    itemStatuses_.clear();
    // Item and video statuses are not written to the record here; itemCheck and videoCheck create
    // any that are absent at the next load.
    itemCheck();
    videoCurrencyStatuses_.clear();
    videoCheck();
    // Set last, because unlockSong has already saved once: a start cut short before this point
    // leaves the flag out, and the next start initialises again.
    store("didInit", true);
    save();
}

void PersistentData::ensureDeviceId() {
    if (!deviceId_.empty()) {
        return;
    }
    const double r = environment_.random01();
    // Gives a seven-digit number: r = 0 yields 1000000, r = 0.5 yields 5499999 and r = 1 yields
    // 9999998.
    const auto id = 1000000 + static_cast<long long>(std::round(8999998.0 * r));
    deviceId_ = std::to_string(id);
    store("deviceId", deviceId_);
    save();
}

void PersistentData::loadGameState() {
    loadGameState(store_->record(), true);
}

// Reads most fields through their setters, so limits are applied and repaired values go back into
// the record. The setters' other effects happen too, such as submitting the games played and
// passing on the notification choice. isOwnData is false for a record that came from elsewhere.
void PersistentData::loadGameState(const Json& record, bool isOwnData) {
    log("Loading persistent data.");
    // The setters save once each; a copy keeps the record stable while they write.
    const Json source = record;
    setSelectedSongName(jv::text(source, "selectedSongName"));
    setSelectedInstrumentId(jv::text(source, "selectedInstrumentId"));
    setMetadataVersionNumber(jv::count(source, "metadataVersionNumber"));
    setVersionNumber(jv::count(source, "versionNumber"));
    // Read with integer rather than count, so a negative gift id is kept.
    setLastGiftId(jv::integer(source, "lastGiftId"));
    setPlayerCoins(jv::count(source, "playerCoins"));
    setPlayerNotes(jv::count(source, "playerNotes"));
    setTotalGamesPlayed(jv::count(source, "totalGamesPlayed"));
    setTotalWheelSpins(jv::count(source, "totalWheelSpins"));
    setNotificationsEnabled(jv::flag(source, "notificationsEnabled"));
    const auto* scroll = jv::member(source, "musicListScrollData");
    // Anything but an object is replaced by null, the same value a first run stores.
    setMusicListScrollData(scroll != nullptr && scroll->is_object() ? *scroll : Json(nullptr));
    setRecGameScore(jv::count(source, "recGameScore"));
    setRecGameStars(std::min(jv::count(source, "recGameStars"), SongStatus::MAX_STARS));
    setRecGameCoins(jv::count(source, "recGameCoins"));
    setIsCurrentSpinExtra(jv::flag(source, "isCurrentSpinExtra"));
    // The totals and the device id are assigned directly, without being stored; for a foreign
    // record the block at the end stores them.
    totalPlayerCoins_ = jv::count(source, "totalPlayerCoins");
    totalPlayerNotes_ = jv::count(source, "totalPlayerNotes");
    deviceId_ = jv::text(source, "deviceId");
    // A foreign record does not bring its dates along: this device keeps its own last spin and
    // last bonus.
    if (isOwnData) {
        lastWheelSpinDate_ = readDate(source, "lastWheelSpinDate");
        lastBonusDate_ = readDate(source, "lastBonusDate");
    }

    songStatuses_.clear();
    const Json songs = parseStatusText(source, "songStatuses");
    for (const auto& [songName, entry] : songs.items()) {
        if (!entry.is_object()) {
            continue;
        }
        // The saved shape depends on the mode: song, then instrument, then status when kept per
        // instrument; otherwise song, then status.
        if (perInstrument()) {
            for (const auto& [instrumentId, statusJson] : entry.items()) {
                if (statusJson.is_object()) {
                    auto status = std::make_shared<SongStatus>(SongStatus::fromJson(statusJson));
                    // The keys decide which song and instrument a status belongs to, overriding
                    // names inside the entry, so the map and its statuses agree.
                    status->songName = songName;
                    status->instrumentId = instrumentId;
                    songStatuses_[songName][instrumentId] = std::move(status);
                }
            }
        } else {
            auto status = std::make_shared<SongStatus>(SongStatus::fromJson(entry));
            status->songName = songName;
            status->instrumentId.reset();
            songStatuses_[songName][""] = std::move(status);
        }
    }
    itemStatuses_.clear();
    const Json items = parseStatusText(source, "itemStatuses");
    for (const auto& [itemId, entry] : items.items()) {
        // An entry that is not an object still gives a status, which is locked, because the flag
        // cannot be read from it.
        auto status = std::make_shared<ItemStatus>(ItemStatus::fromJson(entry));
        status->itemId = itemId;
        itemStatuses_[itemId] = std::move(status);
    }
    videoCurrencyStatuses_.clear();
    const Json videos = parseStatusText(source, "videoCurrencyStatuses");
    for (const auto& [id, entry] : videos.items()) {
        auto status = std::make_shared<VideoCurrencyStatus>(VideoCurrencyStatus::fromJson(entry));
        status->id = id;
        videoCurrencyStatuses_[id] = std::move(status);
    }
    // The checks follow the reading, so they add just what the record lacked. songCheck also
    // rebuilds the ordered list, which would otherwise still hold the previous statuses.
    songCheck();
    itemCheck();
    videoCheck();
    if (!isOwnData) {
        // A copy from the cloud becomes this device's record: what was read only into memory
        // above is written too, or the next start would read the old progress back.
        store("totalPlayerCoins", totalPlayerCoins_);
        store("totalPlayerNotes", totalPlayerNotes_);
        store("deviceId", deviceId_);
        writeSongStatuses();
        writeItemStatuses();
        writeVideoCurrencyStatuses();
        save();
    }
}

// Creates missing song statuses and rebuilds the ordered list in AppData's order. A saved status
// whose song is no longer in AppData stays in songStatuses_ and is written again, but it is not in
// the list and so does not count towards the star and song totals.
void PersistentData::songCheck() {
    const AppData& appData = AppData::getInstance();
    orderedSongStatuses_.clear();
    for (const auto& song : appData.songs) {
        const auto add = [&](const std::optional<std::string>& instrumentId) {
            // operator[] adds an empty pointer for an unknown key, which the next test fills. An
            // existing status is kept with its progress.
            auto& slot = songStatuses_[song->name][instrumentId.value_or("")];
            if (!slot) {
                slot = std::make_shared<SongStatus>();
                slot->init(song->name, instrumentId);
            }
            // The list and the map share one object, so a change made through either is seen by
            // both.
            orderedSongStatuses_.push_back(slot);
        };
        if (perInstrument()) {
            for (const auto& instrument : appData.instruments) {
                add(instrument.id);
            }
        } else {
            add(std::nullopt);
        }
    }
}

void PersistentData::itemCheck() {
    for (const auto& item : AppData::getInstance().items) {
        // A known item keeps its state; an item new to AppData starts locked.
        auto& slot = itemStatuses_[item.id];
        if (!slot) {
            slot = std::make_shared<ItemStatus>(ItemStatus{item.id, false});
        }
    }
}

// Gives each song a video record, but an item just when its price is in videos. An existing record
// keeps its count and type, so if a song name and an item id were equal, the song added first
// would set the type.
void PersistentData::videoCheck() {
    const AppData& appData = AppData::getInstance();
    const auto addRecord = [this](const std::string& id, std::string_view type) {
        auto& slot = videoCurrencyStatuses_[id];
        if (!slot) {
            slot = std::make_shared<VideoCurrencyStatus>();
            slot->id = id;
            slot->type = std::string(type);
        }
    };
    for (const auto& song : appData.songs) {
        addRecord(song->name, VideoCurrencyStatus::TYPE_SONG);
    }
    for (const auto& item : appData.items) {
        if (item.price.currency == Price::CURRENCY_TYPE_VIDEO) {
            addRecord(item.id, VideoCurrencyStatus::TYPE_ITEM);
        }
    }
}

// --- write-through fields ---

void PersistentData::setSelectedSongName(const std::string& name) {
    // The setters share one pattern: change the field, store the same value in the record, then
    // save. Leaving out the store would bring the old value back at the next start.
    selectedSongName_ = name;
    store("selectedSongName", name);
    save();
}

void PersistentData::setSelectedInstrumentId(const std::string& id) {
    selectedInstrumentId_ = id;
    store("selectedInstrumentId", id);
    save();
}

void PersistentData::setPlayerCoins(int coins) {
    // A balance cannot go below zero: -5 is kept and stored as 0.
    playerCoins_ = std::max(0, coins);
    store("playerCoins", playerCoins_);
    save();
}

void PersistentData::setPlayerNotes(int notes) {
    playerNotes_ = std::max(0, notes);
    store("playerNotes", playerNotes_);
    save();
    if (AppData::getInstance().serverBackupEnabled) {
        const auto backupNotes = environment_.services->backupTotalPlayerNotes();
        // With 12000 notes here, a backup total of 7000 starts a sync and 7001 does not.
        // Subtracting from the balance, which is at least 0, cannot overflow.
        if (backupNotes && *backupNotes <= playerNotes_ - 5000) {
            environment_.services->syncBackup();
        }
    }
}

bool PersistentData::hasCachedRewardedVideo() const {
    // Without an installed check the answer is false.
    return rewardedVideoCheck_ && rewardedVideoCheck_();
}

void PersistentData::setLastBonusDate(std::optional<DateMs> date) {
    lastBonusDate_ = date;
    // No date is stored as null, which readers take as "not yet happened".
    store("lastBonusDate", dateValue(date));
    save();
}

void PersistentData::setLastWheelSpinDate(std::optional<DateMs> date) {
    lastWheelSpinDate_ = date;
    store("lastWheelSpinDate", dateValue(date));
    save();
}

void PersistentData::setIsCurrentSpinExtra(bool extra) {
    isCurrentSpinExtra_ = extra;
    store("isCurrentSpinExtra", extra);
    save();
}

void PersistentData::setTotalGamesPlayed(int games) {
    totalGamesPlayed_ = std::max(0, games);
    store("totalGamesPlayed", totalGamesPlayed_);
    // The score is submitted on loading as well, because loadGameState uses this setter. Without a
    // leaderboard id nothing is sent.
    if (const auto board = AppData::getInstance().getTotalGamesPlayedLeaderboardId()) {
        environment_.services->submitScore(*board, totalGamesPlayed_);
    }
    save();
}

void PersistentData::setTotalWheelSpins(int spins) {
    totalWheelSpins_ = std::max(0, spins);
    store("totalWheelSpins", totalWheelSpins_);
    save();
}

void PersistentData::setNotificationsEnabled(bool enabled) {
    notificationsEnabled_ = enabled;
    store("notificationsEnabled", enabled);
    // Passed on at each call, including the one during loading, so the services learn the saved
    // choice at start-up.
    environment_.services->setNotificationsEnabled(enabled);
    save();
}

void PersistentData::setMusicListScrollData(Json data) {
    *musicListScrollData_ = std::move(data);
    store("musicListScrollData", *musicListScrollData_);
    save();
}

void PersistentData::setVersionNumber(int version) {
    versionNumber_ = version;
    store("versionNumber", version);
    save();
}

void PersistentData::setLastGiftId(int id) {
    lastGiftId_ = id;
    store("lastGiftId", id);
    save();
}

void PersistentData::setMetadataVersionNumber(int version) {
    metadataVersionNumber_ = version;
    store("metadataVersionNumber", version);
    save();
}

void PersistentData::setRecGameScore(int score) {
    recGameScore_ = std::max(0, score);
    store("recGameScore", recGameScore_);
    save();
}

void PersistentData::setRecGameCoins(int coins) {
    recGameCoins_ = std::max(0, coins);
    store("recGameCoins", recGameCoins_);
    save();
}

void PersistentData::setRecGameStars(int stars) {
    // Clamped here as well as in loadGameState, since games in progress also set it.
    recGameStars_ = std::clamp(stars, 0, SongStatus::MAX_STARS);
    store("recGameStars", recGameStars_);
    save();
}

void PersistentData::earnCoins(int amount) {
    // The total is stored without a save of its own; setPlayerCoins saves both values together.
    // Changing the balance through setPlayerCoins alone leaves the total as it is.
    totalPlayerCoins_ = addWithinInt(totalPlayerCoins_, amount);
    store("totalPlayerCoins", totalPlayerCoins_);
    setPlayerCoins(addWithinInt(playerCoins_, amount));
}

void PersistentData::earnNotes(int amount) {
    // The total is updated before setPlayerNotes, which may start a backup sync that should find
    // both values current.
    totalPlayerNotes_ = addWithinInt(totalPlayerNotes_, amount);
    store("totalPlayerNotes", totalPlayerNotes_);
    setPlayerNotes(addWithinInt(playerNotes_, amount));
}

// --- statuses ---

std::shared_ptr<SongStatus> PersistentData::getSongStatus(const std::string& songName,
                                                          const std::string& instrumentId) const {
    const auto song = songStatuses_.find(songName);
    if (song == songStatuses_.end()) {
        return nullptr;
    }
    // The returned status is the shared object, not a copy. A change made through it reaches the
    // record when writeSongStatuses next runs.
    const auto status = song->second.find(statusInstrumentKey(instrumentId));
    return status != song->second.end() ? status->second : nullptr;
}

void PersistentData::setSongStatus(int score, int stars, const std::string& songName,
                                   const std::string& instrumentId) {
    // An unknown song changes no status; the texts are still written and saved.
    if (const auto status = getSongStatus(songName, instrumentId)) {
        status->setBestScore(score);
        status->setStars(stars);
    }
    writeSongStatuses();
    save();
}

void PersistentData::unlockSong(const std::string& songName, const std::string& instrumentId) {
    if (const auto status = getSongStatus(songName, instrumentId)) {
        status->unlocked = true;
    }
    writeSongStatuses();
    // Saved before the backup is considered, so the unlock is kept whatever the sync does.
    save();
    backupAfterUnlock();
}

void PersistentData::backupAfterUnlock() {
    if (!AppData::getInstance().serverBackupEnabled) {
        return;
    }
    const auto backupNotes = environment_.services->backupTotalPlayerNotes();
    // Compares the total of notes earned, not the balance, so spending does not make this device
    // look behind. Equal totals sync: 300 against 300 does, 301 in the backup against 300 here
    // does not.
    if (backupNotes && *backupNotes <= totalPlayerNotes_) {
        log("Trying to sync because a new song has been unlocked.");
        environment_.services->syncBackup();
        return;
    }
    log(std::string("Couldn't sync after unlocking song because: ") +
        (backupNotes ? "-- Backendless notes: " + std::to_string(*backupNotes) +
                           " x Local notes: " + std::to_string(totalPlayerNotes_)
                     : std::string("-- Loaded data is null")));
}

int PersistentData::getAmountOfUnlockedStars() const {
    int sum = 0;
    // In per-instrument mode a song adds the stars of each of its instruments.
    for (const auto& status : orderedSongStatuses_) {
        sum += status->stars();
    }
    return sum;
}

int PersistentData::getAmountOfUnlockedSongs() const {
    int count = 0;
    // Counts statuses, so three songs unlocked on two instruments give 6 in per-instrument mode.
    for (const auto& status : orderedSongStatuses_) {
        count += status->unlocked ? 1 : 0;
    }
    return count;
}

std::shared_ptr<SongStatus> PersistentData::getBonusLockedSong() const {
    const AppData& appData = AppData::getInstance();
    // Goes through songs and then instruments in AppData's order and returns the first
    // bonus-priced one still locked, or null if there is none. When statuses are not per
    // instrument, the price is still asked for each instrument while the status is the same.
    for (const auto& song : appData.songs) {
        for (const auto& instrument : appData.instruments) {
            const auto price = song->getPrice(instrument);
            if (!price || price->currency != Price::CURRENCY_TYPE_BONUS) {
                continue;
            }
            const auto status = getSongStatus(song->name, instrument.id);
            if (status && !status->unlocked) {
                return status;
            }
        }
    }
    return nullptr;
}

std::shared_ptr<ItemStatus> PersistentData::getItemStatus(const std::string& itemId) const {
    const auto it = itemStatuses_.find(itemId);
    return it != itemStatuses_.end() ? it->second : nullptr;
}

void PersistentData::unlockItem(const std::string& itemId) {
    // An unknown id unlocks nothing, though the statuses are still written.
    if (const auto status = getItemStatus(itemId)) {
        status->unlocked = true;
    }
    writeItemStatuses();
    save();
}

std::shared_ptr<VideoCurrencyStatus> PersistentData::getVideoCurrencyStatus(const std::string& id) const {
    const auto it = videoCurrencyStatuses_.find(id);
    return it != videoCurrencyStatuses_.end() ? it->second : nullptr;
}

void PersistentData::setVideoCurrencyStatus(const std::string& id, int count) {
    if (const auto status = getVideoCurrencyStatus(id)) {
        // Adds to the count instead of replacing it: 2 watched and a count of 1 give 3.
        status->videosWatched += count;
    }
    writeVideoCurrencyStatuses();
    save();
}

void PersistentData::writeSongStatuses() {
    Json text = Json::object();
    // Walks the whole map rather than the ordered list, so progress for songs that AppData does
    // not list is kept.
    for (const auto& [songName, byInstrument] : songStatuses_) {
        for (const auto& [instrumentId, status] : byInstrument) {
            // Must produce the shape that loadGameState expects for the same mode.
            if (perInstrument()) {
                text[songName][instrumentId] = status->toJson();
            } else {
                text[songName] = status->toJson();
            }
        }
    }
    // Stored as text, not as a nested object, because parseStatusText accepts nothing but a
    // string. The caller still has to save.
    store("songStatuses", platform::JsonFile::text(text));
}

void PersistentData::writeItemStatuses() {
    Json text = Json::object();
    for (const auto& [itemId, status] : itemStatuses_) {
        text[itemId] = status->toJson();
    }
    store("itemStatuses", platform::JsonFile::text(text));
}

void PersistentData::writeVideoCurrencyStatuses() {
    Json text = Json::object();
    for (const auto& [id, status] : videoCurrencyStatuses_) {
        text[id] = status->toJson();
    }
    store("videoCurrencyStatuses", platform::JsonFile::text(text));
}

// --- timed bonuses and recovery ---

bool PersistentData::isWheelBonusAvailable(std::optional<DateMs> trustedDate) const {
    // Without a trusted date no bonus is offered, even if the wheel has not been spun yet.
    if (!trustedDate) {
        return false;
    }
    if (!lastWheelSpinDate_) {
        return true;
    }
    const double elapsed = static_cast<double>(*trustedDate - *lastWheelSpinDate_);
    // Reaching the interval exactly is enough. A date before the last spin gives a negative time
    // and so no bonus.
    return elapsed >= AppData::getInstance().wheelIntervalInMilliseconds;
}

std::optional<std::int64_t>
PersistentData::getWheelBonusRemainingMs(std::optional<DateMs> trustedDate) const {
    // Once this test is passed a last spin date exists, since the bonus would be available without
    // one; the dereference below relies on that.
    if (!trustedDate || isWheelBonusAvailable(trustedDate)) {
        return std::nullopt;
    }
    const double elapsed = static_cast<double>(*trustedDate - *lastWheelSpinDate_);
    // With an interval of 1000 and 400 elapsed, 600 remain.
    return static_cast<std::int64_t>(AppData::getInstance().wheelIntervalInMilliseconds - elapsed);
}

void PersistentData::setGameRecoveryData(int gameScore, int gameCoins, int gameStars) {
    const Batch together(*this); // never a copy with the score of one game and the stars of another
    // The three setters just store their values; the batch saves them when it ends, or leaves that
    // to an outer batch.
    setRecGameCoins(gameCoins);
    setRecGameScore(gameScore);
    setRecGameStars(gameStars);
}

void PersistentData::clearGameRecoveryData() {
    // Zeros are also what a first run stores, so clearing returns to that state.
    setGameRecoveryData(0, 0, 0);
}

// --- diagnostics ---

void PersistentData::log(const std::string& text) const {
    // Silent unless dumping is switched on, so failures that must be noticed also go through
    // onSaveFailed or the store error fields.
    if (environment_.dumpPersistentData) {
        environment_.services->print("[PersistentData] " + text);
    }
}

void PersistentData::dumpInfo() const {
    if (!environment_.dumpPersistentData) {
        return;
    }
    // The last figure counts song statuses, so in per-instrument mode it is songs times
    // instruments.
    environment_.services->print(
        "Dump info: \nSelected song name: " + selectedSongName_ +
        "\nSelected instrument: " + selectedInstrumentId_ + "\nCoins: " + std::to_string(playerCoins_) +
        "\nNotes: " + std::to_string(playerNotes_) +
        "\nAmount of SongData objects: " + std::to_string(orderedSongStatuses_.size()));
}

} // namespace keyrush
