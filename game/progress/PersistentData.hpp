#pragma once

#include "game/config/PlayerWallet.hpp"
#include "game/progress/ItemStatus.hpp"
#include "game/progress/ProgressServices.hpp"
#include "game/progress/SongStatus.hpp"
#include "game/progress/VideoCurrencyStatus.hpp"
#include "platform/core/Singleton.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class LocalStore;
}

namespace keyrush {

class AppData;

// A trusted date, in milliseconds since 1970 (UTC).
using DateMs = std::int64_t;

// The player's progress, written through to the local store on every change.
class PersistentData : public PlayerWallet, public platform::Singleton<PersistentData> {
public:
    static constexpr std::string_view SHARED_OBJECT_NAME = "AppData";

    // How this launch keeps progress; set before the first getInstance.
    struct Environment {
        std::filesystem::path storeFile;
        bool ignorePersistence = false; // clear the saved record at start
        bool unlockAllSongs = false;
        bool dumpPersistentData = false;
        std::function<double()> random01; // uniform in [0, 1)
        std::shared_ptr<ProgressServices> services;
    };

    // While one lives, changes are kept in memory and saved together, in one write, when the
    // last one ends: a stop at any moment leaves all of them saved or none.
    class Batch {
    public:
        explicit Batch(PersistentData& progress);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        PersistentData& progress_;
    };

    static void setEnvironment(Environment environment);
    [[nodiscard]] static bool hasInstance() { return exists(); }

    // getInstance() builds it on first use, in the environment set before: it opens the
    // store and loads or starts the progress, so the configuration must be built first.
    // Throws std::logic_error("Object is a singleton.") while another instance exists.
    PersistentData();
    explicit PersistentData(Environment environment);
    ~PersistentData();

    // Replaces the in-memory state from a record (the store's own by default, or a cloud copy).
    void loadGameState();
    void loadGameState(const nlohmann::json& record, bool isOwnData);

    // What opening the store found, for the start-up alert.
    [[nodiscard]] bool storeWasDamaged() const { return storeWasDamaged_; }
    [[nodiscard]] const std::string& storeError() const { return storeError_; }
    // Where a damaged saved record was moved to (empty when it was not).
    [[nodiscard]] const std::string& storeMovedAsideTo() const { return storeMovedAsideTo_; }

    [[nodiscard]] const std::string& deviceId() const { return deviceId_; }
    [[nodiscard]] const std::string& selectedSongName() const { return selectedSongName_; }
    void setSelectedSongName(const std::string& name);
    [[nodiscard]] const std::string& selectedInstrumentId() const { return selectedInstrumentId_; }
    void setSelectedInstrumentId(const std::string& id);
    [[nodiscard]] int playerCoins() const override { return playerCoins_; }
    void setPlayerCoins(int coins) override;
    [[nodiscard]] int playerNotes() const override { return playerNotes_; }
    void setPlayerNotes(int notes) override;
    [[nodiscard]] bool hasCachedRewardedVideo() const override;
    void setRewardedVideoCheck(std::function<bool()> check) { rewardedVideoCheck_ = std::move(check); }
    [[nodiscard]] int totalPlayerCoins() const { return totalPlayerCoins_; }
    [[nodiscard]] int totalPlayerNotes() const { return totalPlayerNotes_; }
    [[nodiscard]] std::optional<DateMs> lastBonusDate() const { return lastBonusDate_; }
    void setLastBonusDate(std::optional<DateMs> date);
    [[nodiscard]] std::optional<DateMs> lastWheelSpinDate() const { return lastWheelSpinDate_; }
    void setLastWheelSpinDate(std::optional<DateMs> date);
    [[nodiscard]] bool isCurrentSpinExtra() const { return isCurrentSpinExtra_; }
    void setIsCurrentSpinExtra(bool extra);
    [[nodiscard]] int totalGamesPlayed() const { return totalGamesPlayed_; }
    void setTotalGamesPlayed(int games);
    [[nodiscard]] int totalWheelSpins() const { return totalWheelSpins_; }
    void setTotalWheelSpins(int spins);
    [[nodiscard]] bool notificationsEnabled() const { return notificationsEnabled_; }
    void setNotificationsEnabled(bool enabled);
    [[nodiscard]] const nlohmann::json& musicListScrollData() const;
    void setMusicListScrollData(nlohmann::json data);
    [[nodiscard]] int versionNumber() const { return versionNumber_; }
    void setVersionNumber(int version);
    [[nodiscard]] int lastGiftId() const { return lastGiftId_; }
    void setLastGiftId(int id);
    [[nodiscard]] int metadataVersionNumber() const { return metadataVersionNumber_; }
    void setMetadataVersionNumber(int version);
    [[nodiscard]] int recGameScore() const { return recGameScore_; }
    void setRecGameScore(int score);
    [[nodiscard]] int recGameCoins() const { return recGameCoins_; }
    void setRecGameCoins(int coins);
    [[nodiscard]] int recGameStars() const { return recGameStars_; }
    void setRecGameStars(int stars);

    void earnCoins(int amount);
    void earnNotes(int amount);

    [[nodiscard]] std::shared_ptr<SongStatus> getSongStatus(const std::string& songName,
                                                            const std::string& instrumentId) const;
    void setSongStatus(int score, int stars, const std::string& songName, const std::string& instrumentId);
    void unlockSong(const std::string& songName, const std::string& instrumentId);
    [[nodiscard]] const std::vector<std::shared_ptr<SongStatus>>& getArrayfiedSongStatuses() const {
        return orderedSongStatuses_;
    }
    [[nodiscard]] int getAmountOfUnlockedStars() const;
    [[nodiscard]] int getAmountOfUnlockedSongs() const;
    [[nodiscard]] std::shared_ptr<SongStatus> getBonusLockedSong() const;

    [[nodiscard]] std::shared_ptr<ItemStatus> getItemStatus(const std::string& itemId) const;
    void unlockItem(const std::string& itemId);
    [[nodiscard]] std::shared_ptr<VideoCurrencyStatus> getVideoCurrencyStatus(const std::string& id) const;
    void setVideoCurrencyStatus(const std::string& id, int count = 1);

    // Both need the trusted date; without one the wheel is never available.
    [[nodiscard]] bool isWheelBonusAvailable(std::optional<DateMs> trustedDate) const;
    // Milliseconds still to wait; none without a trusted date or while the wheel is available.
    [[nodiscard]] std::optional<std::int64_t>
    getWheelBonusRemainingMs(std::optional<DateMs> trustedDate) const;

    // The current game's score, coins and stars, kept while a revive video shows.
    void setGameRecoveryData(int gameScore, int gameCoins, int gameStars);
    void clearGameRecoveryData();

    void log(const std::string& text) const;
    void dumpInfo() const;

    // The whole record as the store holds it (the cloud backup uploads this).
    [[nodiscard]] const nlohmann::json& record() const;

private:
    void save();
    void store(const char* key, nlohmann::json value);
    void firstRunInitialisation();
    void ensureDeviceId();
    void songCheck();
    void itemCheck();
    void videoCheck();
    void writeSongStatuses();
    void writeItemStatuses();
    void writeVideoCurrencyStatuses();
    void backupAfterUnlock();
    [[nodiscard]] std::string statusInstrumentKey(const std::string& instrumentId) const;
    [[nodiscard]] bool perInstrument() const;

    Environment environment_;
    std::unique_ptr<platform::LocalStore> store_;
    int batchDepth_ = 0;
    bool batchUnsaved_ = false;
    bool storeWasDamaged_ = false;
    std::string storeError_;
    std::string storeMovedAsideTo_;
    std::function<bool()> rewardedVideoCheck_;

    std::string deviceId_;
    std::string selectedSongName_;
    std::string selectedInstrumentId_;
    int playerCoins_ = 0;
    int playerNotes_ = 0;
    int totalPlayerCoins_ = 0;
    int totalPlayerNotes_ = 0;
    std::optional<DateMs> lastBonusDate_;
    std::optional<DateMs> lastWheelSpinDate_;
    bool isCurrentSpinExtra_ = false;
    int totalGamesPlayed_ = 0;
    int totalWheelSpins_ = 0;
    bool notificationsEnabled_ = true;
    std::unique_ptr<nlohmann::json> musicListScrollData_; // always set
    int versionNumber_ = 1;
    int lastGiftId_ = 0;
    int metadataVersionNumber_ = 1;
    int recGameScore_ = 0;
    int recGameCoins_ = 0;
    int recGameStars_ = 0;

    // Song name -> instrument id ("" when one status per song) -> status.
    std::map<std::string, std::map<std::string, std::shared_ptr<SongStatus>>> songStatuses_;
    std::vector<std::shared_ptr<SongStatus>> orderedSongStatuses_;
    std::map<std::string, std::shared_ptr<ItemStatus>> itemStatuses_;
    std::map<std::string, std::shared_ptr<VideoCurrencyStatus>> videoCurrencyStatuses_;
};

} // namespace keyrush
