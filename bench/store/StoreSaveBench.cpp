// Time of one setter's save: one key of a full-sized record changes and the record is written,
// with full sync on, as the game does on every change of saved progress.
#include "platform/store/LocalStore.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <vector>

// Measures how long the store takes to save after a single value changes. It fills a store in a
// temporary directory with a large record and saves it once untimed, then repeatedly changes the
// coin count and times only the save. The sorted times are printed as median, 99th percentile and
// maximum, together with the size of the record.
int main(int argc, char** argv) {
    const int saves = argc > 1 ? std::atoi(argv[1]) : 1000;
    // The process id in the name keeps runs at the same time out of each other's directory.
    const auto dir =
        std::filesystem::temp_directory_path() / ("keyrush-bench-store-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto opened = platform::LocalStore::open(dir / "AppData.db");
    auto& store = *opened.store;

    // A record the size of a seasoned player's: 40 songs x 5 instruments of statuses.
    nlohmann::json statuses = nlohmann::json::object();
    for (int song = 1; song <= 40; ++song) {
        for (const char* instrument : {"piano", "musicbox", "guitar", "marimba", "harp"}) {
            // Keys join song and instrument, such as "1-piano", giving 200 entries.
            statuses[std::to_string(song) + "-" + instrument] = {{"id", song},
                                                                 {"isUnlocked", true},
                                                                 {"highscore", 1234},
                                                                 {"stars", 3},
                                                                 {"instrumentId", instrument}};
        }
    }
    // The statuses are stored as one string of JSON text, not as a nested object.
    store.set("songStatuses", statuses.dump());
    for (const char* key :
         {"selectedSongName", "selectedInstrumentId", "playerCoins", "playerNotes", "lastBonusDate",
          "lastWheelSpinDate", "totalGamesPlayed", "totalWheelSpins", "deviceId", "itemStatuses",
          "videoCurrencyStatuses", "versionNumber", "lastGiftId", "didInit"}) {
        store.set(key, 1);
    }
    // This first save writes the bulk of the record outside the measurement, so the loop below
    // times saves of a store that already has its data.
    if (!store.save().ok()) {
        std::fprintf(stderr, "cannot save in %s\n", dir.c_str());
        return 1;
    }

    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(saves));
    for (int i = 0; i < saves; ++i) {
        // The counter makes the value differ from the previous one on every pass, starting from
        // the 1 set above, so each save has a real change to write.
        store.set("playerCoins", i);
        const auto start = std::chrono::steady_clock::now();
        const auto result = store.save();
        const auto end = std::chrono::steady_clock::now();
        if (!result.ok()) {
            std::fprintf(stderr, "save failed: %s\n", result.message.c_str());
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(ms.begin(), ms.end());
    // Picks from the sorted times by rounding the position down: with 1000 saves, 0.5 gives index
    // 499 and 0.99 gives index 989.
    const auto at = [&](double q) {
        return ms[static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1))];
    };
    std::printf(
        "{\"saves\": %d, \"record_bytes\": %zu, \"median_ms\": %.3f, \"p99_ms\": %.3f, \"max_ms\": %.3f}\n",
        saves, store.record().dump().size(), at(0.5), at(0.99), ms.back());
    std::filesystem::remove_all(dir);
    return 0;
}
