// Feeds arbitrary saved records to the progress loader: it must never crash and never
// keep a value that breaks the record's rules.
#include "game/appdata/AppData.hpp"
#include "game/progress/PersistentData.hpp"
#include "platform/io/JsonFile.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

keyrush::PersistentData& progress() {
    static keyrush::PersistentData* instance = [] {
        std::ifstream in(PROGRESS_FIXTURE);
        std::stringstream text;
        text << in.rdbuf();
        if (!keyrush::AppData::getInstance().loadDocumentText(text.str()).ok()) {
            std::abort();
        }
        keyrush::PersistentData::Environment environment;
        environment.storeFile = std::filesystem::temp_directory_path() /
                                ("keyrush-fuzz-progress-" + std::to_string(::getpid())) / "AppData.db";
        environment.random01 = [] {
            return 0.5;
        };
        keyrush::PersistentData::setEnvironment(environment);
        return &keyrush::PersistentData::getInstance();
    }();
    return *instance;
}

void require(bool rule) {
    if (!rule) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Read as the store reads a record: through the depth-limited reader.
    auto parsed = platform::JsonFile::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed || !parsed.value().is_object()) {
        return 0;
    }
    auto record = std::move(parsed).value();
    // Status maps are saved as JSON text: let structured input reach them as text too.
    for (const char* key : {"songStatuses", "itemStatuses", "videoCurrencyStatuses"}) {
        if (record.contains(key) && !record[key].is_string()) {
            record[key] = record[key].dump();
        }
    }
    auto& state = progress();
    state.loadGameState(record, true);
    require(state.playerCoins() >= 0 && state.playerNotes() >= 0);
    require(state.totalPlayerCoins() >= 0 && state.totalPlayerNotes() >= 0);
    require(state.recGameStars() >= 0 && state.recGameStars() <= keyrush::SongStatus::MAX_STARS);
    for (const auto& status : state.getArrayfiedSongStatuses()) {
        require(status->bestScore() >= 0 && status->bestScore() <= keyrush::SongStatus::MAX_SCORE);
        require(status->stars() >= 0 && status->stars() <= keyrush::SongStatus::MAX_STARS);
    }
    return 0;
}
