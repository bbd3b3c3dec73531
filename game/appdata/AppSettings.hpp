#pragma once

#include "game/config/ConfigProblem.hpp"
#include "game/config/Instrument.hpp"
#include "game/config/Item.hpp"
#include "game/config/Price.hpp"
#include "game/config/Promo.hpp"
#include "game/config/ServiceKeys.hpp"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keyrush {

class Song;

// Everything the settings block of the configuration holds, as built models.
struct AppSettings {
    // Reads and checks the whole block for the given platform; none when any
    // problem was found (all of them are appended to problems).
    [[nodiscard]] static std::optional<AppSettings> read(const nlohmann::ordered_json& settings,
                                                         std::string_view platform,
                                                         std::vector<ConfigProblem>& problems);

    int versionNumber = 0;
    std::string releaseNotes;
    std::vector<Instrument> instruments;
    std::vector<std::string> albums;
    std::string backVocalInstrumentId;
    std::string startSong;
    std::string startInstrument;
    bool shouldGenerateSongsForEachInstrument = false;
    std::string topBarClassName;
    bool serverBackupEnabled = false;
    bool combinedLeaderboards = false;
    std::string normalColorHighlight;
    std::string specialColorHighlight;
    std::string gameName;
    std::string twitterUsername;
    std::string hashtag;
    std::string versionCode;
    std::string uiTrack;
    // The menu melody, built from uiTrack; its player is set up through the service seam.
    std::shared_ptr<Song> uiSong;
    Price dailyBonus;
    int coinsPerVideo = 0;
    int notesPerVideo = 0;
    int videoWatchLimitBetweenGames = 0;
    double wheelIntervalInMilliseconds = 0.0;
    std::vector<Item> items;
    // The leaderboard ids of the platform in use.
    std::vector<std::string> leaderboards;
    std::optional<Promo> promo;
    int metadataVersionNumber = 0;
    ServiceKeys serviceKeys;
};

} // namespace keyrush
