#pragma once

#include "game/appdata/AppSettings.hpp"
#include "game/config/ConfigProblem.hpp"
#include "game/config/PlatformId.hpp"
#include "game/config/ServiceSetup.hpp"
#include "game/music/Song.hpp"
#include "platform/core/Singleton.hpp"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keyrush {

// The configuration model: the settings, instruments, items, prices and songs of
// the chosen configuration document.
//
// Loading never throws and never leaves a half-built model: a document is read and
// checked whole first, and only a document without problems replaces what was
// loaded before. A failed load returns every problem (song, key, what is wrong), so
// the start-up can show it and fall back to the shipped copy; a bad downloaded copy
// therefore never keeps the game from starting.
class AppData : public AppSettings, public platform::Singleton<AppData> {
public:
    using Json = nlohmann::ordered_json;

    static constexpr std::string_view SINGLETON_ERROR = "Object is a singleton!";

    static constexpr int NOTIFICATION_ID_24_HOURS = 0;
    static constexpr int NOTIFICATION_ID_36_HOURS = 1;
    static constexpr int NOTIFICATION_ID_48_HOURS = 2;
    static constexpr int NOTIFICATION_ID_72_HOURS = 3;
    static constexpr int NOTIFICATION_ID_96_HOURS = 4;
    static constexpr int NOTIFICATION_ID_WHEEL = 5;
    static constexpr int NOTIFICATION_ID_DEBUG = 9;

    // A whole document read and checked, not yet applied.
    struct DocumentModels {
        AppSettings settings;
        std::vector<std::shared_ptr<Song>> songs;
        std::string remoteUrl;
        std::string metadataUrl;
        std::string dateEndpointUrl;
        std::string giftsUrl;
        std::string backendBaseUrl;
    };

    struct Reminder {
        int id = 0;
        double delaySeconds = 0.0;
        std::string message;
        bool important = false;
    };

    // Throws std::logic_error("Object is a singleton!") while another instance exists.
    AppData();

    // The platform identifier; chooses the Android or the iOS keys (the desktop uses
    // the iOS ones). Set before loading.
    void setPlatform(std::string_view platformId) { platform = std::string(platformId); }
    // The services that loading sets up; a ServiceSetup that does nothing until set.
    void setServiceSetup(std::shared_ptr<ServiceSetup> services);

    // The whole start-up build: parse, check everything, then setAppSettings,
    // setSongData and the remote addresses. Nothing changes unless the result is ok.
    [[nodiscard]] LoadResult loadDocumentText(std::string_view text);
    [[nodiscard]] LoadResult loadDocument(const Json& document);
    // Reads and checks a whole document for a platform; none when any problem was found.
    [[nodiscard]] static std::optional<DocumentModels>
    readDocument(const Json& document, std::string_view platformId, std::vector<ConfigProblem>& problems);
    [[nodiscard]] static std::optional<Json> parseDocument(std::string_view text,
                                                           std::vector<ConfigProblem>& problems);

    // Builds everything from the settings block and sets up the services; nothing
    // changes when the block has a problem.
    [[nodiscard]] LoadResult setAppSettings(const Json& settingsBlock);
    // Builds the songs (without tracks, each keeping its track texts) and keeps the raw block
    // as songData; nothing changes when the block has a problem. Per-instrument prices are checked
    // against the instruments loaded by setAppSettings.
    [[nodiscard]] LoadResult setSongData(const Json& songsBlock);
    // Reads and checks a songs block against the given settings. Each song keeps the track texts
    // of the last entry with its exact name.
    [[nodiscard]] static std::vector<std::shared_ptr<Song>>
    readSongs(const Json& songsBlock, const AppSettings& settings, std::vector<ConfigProblem>& problems);

    // Builds the tracks of one song from its own texts and drops those of the song built before;
    // a song the catalogue does not hold gets an empty main voice.
    void buildSongTracks(const std::shared_ptr<Song>& song);

    // Letter case is ignored; none for an absent name or no match.
    [[nodiscard]] std::shared_ptr<Song> findSongByName(std::optional<std::string_view> songName) const;
    [[nodiscard]] std::optional<Instrument> findInstrumentById(std::string_view instrumentId) const;
    [[nodiscard]] std::optional<Item> findItemById(std::string_view itemId) const;

    [[nodiscard]] static std::vector<Reminder> getReminderSchedule(int debugLevel);
    // Schedules the start-up reminders through the service seam, with gameName as body.
    void registerDailyNotifications(int debugLevel) const;

    [[nodiscard]] std::optional<std::string> getTotalStarsLeaderboardId() const;
    [[nodiscard]] std::optional<std::string> getTotalGamesPlayedLeaderboardId() const;
    // The board of a song status with number songNumber (from 1).
    [[nodiscard]] std::optional<std::string> getSongLeaderboardId(int songNumber) const;
    [[nodiscard]] std::optional<int> getSongLeaderboardPosition(int songNumber) const;

    std::string platform{PlatformId::DESKTOP};
    std::vector<std::shared_ptr<Song>> songs;
    // The raw songs block of the loaded document; none before a load. Kept for what reads the
    // catalogue as written; building tracks does not need it.
    std::shared_ptr<const Json> songData;
    std::shared_ptr<Song> lastSong;
    std::string remoteUrl;
    std::string metadataUrl;
    std::string dateEndpointUrl;
    std::string giftsUrl;
    std::string backendBaseUrl;

private:
    void applySettings(AppSettings built);
    void applySongs(std::vector<std::shared_ptr<Song>> built, const Json& songsBlock);
    [[nodiscard]] std::optional<std::string> leaderboardAt(std::size_t position) const;

    std::shared_ptr<ServiceSetup> services_;
    // What the loaded songs ask for their one-argument price: this catalogue's current flag.
    std::shared_ptr<const SongPricing> pricing_;
};

} // namespace keyrush
