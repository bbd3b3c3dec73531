// Feeds arbitrary gift lists to the gift reader as if the operator's server had sent them: it
// must never crash, tell the player exactly one outcome, only ever add to the balances, and
// remember a gift only when it granted one with a newer id.
#include "game/appdata/AppData.hpp"
#include "game/progress/PersistentData.hpp"
#include "game/settings/GiftsController.hpp"
#include "platform/io/JsonFile.hpp"
#include "platform/net/HttpResult.hpp"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace {

using keyrush::PersistentData;

void require(bool rule) {
    if (!rule) {
        std::abort();
    }
}

PersistentData& progress() {
    static PersistentData* instance = [] {
        std::ifstream in(GIFTS_FIXTURE);
        std::stringstream text;
        text << in.rdbuf();
        require(keyrush::AppData::getInstance().loadDocumentText(text.str()).ok());
        PersistentData::Environment environment;
        environment.storeFile = std::filesystem::temp_directory_path() /
                                ("keyrush-fuzz-gifts-" + std::to_string(::getpid())) / "AppData.db";
        environment.random01 = [] {
            return 0.5;
        };
        PersistentData::setEnvironment(environment);
        return &PersistentData::getInstance();
    }();
    return *instance;
}

// Every input starts from the same progress: some of everything, an earlier gift granted.
const nlohmann::json& startingRecord() {
    static const nlohmann::json record = [] {
        nlohmann::json r = progress().record();
        r["playerCoins"] = 300;
        r["totalPlayerCoins"] = 900;
        r["playerNotes"] = 400;
        r["totalPlayerNotes"] = 1200;
        r["lastGiftId"] = 3;
        return r;
    }();
    return record;
}

struct Balances {
    int coins;
    int totalCoins;
    int notes;
    int totalNotes;
    int unlockedSongs;
    int lastGiftId;
};

Balances balances(const PersistentData& p) {
    return {p.playerCoins(),      p.totalPlayerCoins(),         p.playerNotes(),
            p.totalPlayerNotes(), p.getAmountOfUnlockedSongs(), p.lastGiftId()};
}

void readList(const std::string& body) {
    auto& state = progress();
    {
        const PersistentData::Batch together(state);
        state.loadGameState(startingRecord(), true);
    }
    const Balances before = balances(state);
    int told = 0;
    std::optional<std::string> granted;
    keyrush::GiftsController gifts;
    gifts.setCallbacks(
        [&](const std::string& message) {
            ++told;
            granted = message;
        },
        [&](const std::string& message) {
            ++told;
            require(message == keyrush::GiftsController::ERROR_NO_CONNECTION ||
                    message == keyrush::GiftsController::ERROR_NO_DATA);
        });
    platform::HttpResult answer;
    answer.outcome = platform::HttpResult::Outcome::Success;
    answer.status = 200;
    answer.body = body;
    gifts.onList(answer);

    const Balances after = balances(state);
    require(told == 1);
    require(after.coins >= before.coins && after.notes >= before.notes);
    require(after.totalCoins >= before.totalCoins && after.totalNotes >= before.totalNotes);
    require(after.totalCoins >= after.coins && after.totalNotes >= after.notes);
    require(after.unlockedSongs >= before.unlockedSongs);
    if (granted) {
        require(granted->starts_with("You have received: "));
        require(after.lastGiftId > before.lastGiftId);
    } else {
        require(after.coins == before.coins && after.notes == before.notes);
        require(after.unlockedSongs == before.unlockedSongs && after.lastGiftId == before.lastGiftId);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    // The whole list as it came, then the same text as this device's entry, so gifts are
    // granted without the fuzzer having to guess the player id.
    readList(body);
    auto parsed = platform::JsonFile::parse(body);
    if (parsed.ok()) {
        nlohmann::json list = nlohmann::json::object();
        list[progress().deviceId()] = std::move(parsed).value();
        readList(platform::JsonFile::text(list));
    }
    return 0;
}
