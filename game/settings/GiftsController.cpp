/*
 * Downloads a JSON object keyed by device id and pays out the entry found there. load starts the
 * request, its answer goes through onList, which checks the body and the gift's id, and grant then
 * changes the saved progress and composes the message. Every refusal on the way ends in onError_
 * with one of two fixed texts, and a grant ends in onSuccess_. The callbacks have to be set before
 * load, since load can fail before it returns.
 */
#include "game/settings/GiftsController.hpp"

#include "framework/Core.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "game/appdata/AppData.hpp"
#include "game/config/Price.hpp"
#include "game/progress/JsonValues.hpp"
#include "game/progress/PersistentData.hpp"
#include "platform/io/JsonFile.hpp"
#include "platform/net/HttpClient.hpp"

HALCYON_REGISTER_CLASS(keyrush::GiftsController, "keyrush.controllers::GiftsController")

namespace keyrush {

namespace jv = json_values;

namespace {
std::string highlighted(int count) {
    return "<font color='" + AppData::getInstance().normalColorHighlight + "'>" + std::to_string(count) +
           "</font>";
}

// The price of a status for its instrument; one status per song has the song's single price.
std::optional<Price> priceOf(const SongStatus& status) {
    const auto& appData = AppData::getInstance();
    // A song, or below an instrument, that the configuration does not know yields no price instead
    // of an error.
    const auto song = appData.findSongByName(status.songName);
    if (!song) {
        return std::nullopt;
    }
    if (status.instrumentId) {
        const auto instrument = appData.findInstrumentById(*status.instrumentId);
        return instrument ? song->getPrice(*instrument) : std::nullopt;
    }
    // front() on an empty list is undefined, so the check must stay ahead of the last line. With a
    // single price for the song, the first instrument serves as well as another.
    if (appData.instruments.empty()) {
        return std::nullopt;
    }
    return song->getPrice(appData.instruments.front());
}
} // namespace

GiftsController::GiftsController(platform::HttpClient* http)
    : url(AppData::exists() ? AppData::getInstance().giftsUrl : std::string())
    , http_(http) {
    // The client can still be null after this, when none was given and no Core exists; load then
    // reports that there is no connection.
    if (http_ == nullptr && halcyon::Core::exists()) {
        http_ = halcyon::Core::getInstance().http();
    }
}

GiftsController::~GiftsController() {
    // The pending answer holds a bare pointer to this object, so it must be cancelled before the
    // object goes.
    if (http_ != nullptr && request_.valid()) {
        http_->cancel(request_);
    }
}

void GiftsController::setCallbacks(Callback onSuccess, Callback onError) {
    onSuccess_ = std::move(onSuccess);
    onError_ = std::move(onError);
}

void GiftsController::load() {
    if (http_ == nullptr || url.empty()) {
        if (onError_) {
            onError_(ERROR_NO_CONNECTION);
        }
        return;
    }
    // A second load replaces the first, so one controller waits for one answer at a time.
    if (request_.valid()) {
        http_->cancel(request_);
    }
    request_ = http_->getText(url, [this](const platform::HttpResult& result) {
        // Cleared before the answer is handled, so isLoading() is already false inside the
        // callbacks and a callback may start a new load without cancelling this finished one.
        request_ = {};
        onList(result);
    });
}

void GiftsController::onList(const platform::HttpResult& result) {
    auto fail = [this](const char* message) {
        if (onError_) {
            onError_(message);
        }
    };
    if (!result.ok()) {
        fail(ERROR_NO_CONNECTION);
        return;
    }
    // A list that is not a JSON object is as good as no list at all.
    const auto parsed = platform::JsonFile::parse(result.body);
    if (!parsed.ok() || !parsed.value().is_object()) {
        fail(ERROR_NO_CONNECTION);
        return;
    }
    auto& progress = PersistentData::getInstance();
    const auto* gift = jv::member(parsed.value(), progress.deviceId().c_str());
    const auto* id = gift != nullptr ? jv::member(*gift, "id") : nullptr;
    // The id must be an integer above the last one granted: after gift 7, an entry with id 7 is
    // refused and one with id 8 is paid. The number is read only once its type is known.
    if (gift == nullptr || !gift->is_object() || id == nullptr || !id->is_number_integer() ||
        jv::integer(*gift, "id") <= progress.lastGiftId()) {
        fail(ERROR_NO_DATA);
        return;
    }
    grant(*gift, jv::integer(*gift, "id"));
}

// Each part of the gift is optional and adds its own line to the message: 500 coins and 20 notes
// give two lines under the heading. Counts of zero or less are neither paid nor mentioned.
void GiftsController::grant(const nlohmann::json& gift, int giftId) {
    auto& progress = PersistentData::getInstance();
    std::string message = "You have received: ";
    if (const int coins = jv::count(gift, "coins"); coins > 0) {
        progress.earnCoins(coins);
        message += "\n" + highlighted(coins) + " coins";
    }
    if (const int notes = jv::count(gift, "notes"); notes > 0) {
        progress.earnNotes(notes);
        message += "\n" + highlighted(notes) + " notes";
    }
    const bool videoSongs = jv::flag(gift, "unlockVideoSongs");
    const bool bonusSongs = jv::flag(gift, "unlockBonusSongs");
    const bool starSongs = jv::flag(gift, "unlockStarSongs");
    const bool allSongs = jv::flag(gift, "unlockAllSongs");
    int unlocked = 0;
    // Copied: unlocking rewrites the statuses it walks.
    const auto statuses = progress.getArrayfiedSongStatuses();
    for (const auto& status : statuses) {
        // Skipped before counting, so the message tells only of what this gift has newly unlocked.
        if (status->unlocked) {
            continue;
        }
        const auto price = priceOf(*status);
        const int currency = price ? price->currency : 0;
        // The flags add up: with video and star songs both set, a status priced in either currency
        // is unlocked. allSongs ignores the price, so it also reaches statuses that have none.
        if (allSongs || (videoSongs && currency == Price::CURRENCY_TYPE_VIDEO) ||
            (bonusSongs && currency == Price::CURRENCY_TYPE_BONUS) ||
            (starSongs && currency == Price::CURRENCY_TYPE_STAR)) {
            progress.unlockSong(status->songName, status->instrumentId.value_or(""));
            ++unlocked;
        }
    }
    if (unlocked > 0) {
        message += "\n" + highlighted(unlocked) + " songs";
    }
    if (jv::flag(gift, "unlockSongPlayer")) {
        progress.unlockItem("songPlayer");
    }
    // Kept before the player is told, so the same gift is never granted twice.
    progress.setLastGiftId(giftId);
    if (onSuccess_) {
        onSuccess_(message);
    }
}

} // namespace keyrush
