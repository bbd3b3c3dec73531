/*
 * Keeps the state of the running launch: the chosen game, the sound switch and the counters that
 * pace ads. Choosing a song replaces the whole chosen game at once, so the song, tiles and note
 * player read through the getters belong together. The ad counters change through their setters,
 * which apply the watch limit and start an ad slot when the count reaches zero. Unlocking tests
 * the price against the saved progress and reports the outcome to the caller.
 */
#include "game/sound/Store.hpp"

#include "framework/Core.hpp"
#include "framework/natives/ads/AdManager.hpp"
#include "framework/natives/media/AudioPool.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "game/appdata/AppData.hpp"
#include "game/config/AdLocations.hpp"
#include "game/music/Song.hpp"
#include "game/progress/PersistentData.hpp"
#include "game/sound/ChosenGame.hpp"
#include "game/sound/NativeAudioCache.hpp"

#include <algorithm>

HALCYON_REGISTER_CLASS(keyrush::Store, "keyrush.models::Store")

namespace keyrush {

Store::Store() {
    // The limit in AppData is applied right here, so raising it later does not raise this count by
    // itself.
    setVideoWatchesAllowed(1);
    setInterstitialCount(2);
    if (PersistentData::hasInstance()) {
        // Video prices are payable only while a network holds a rewarded video.
        PersistentData::getInstance().setRewardedVideoCheck(
            [] { return halcyon::AdManager::getInstance().hasCachedRewardedVideo(); });
        auto& appData = AppData::getInstance();
        if (auto song = appData.findSongByName(PersistentData::getInstance().selectedSongName())) {
            appData.buildSongTracks(song);
            // Only the song is filled in; tiles, instrument and note player stay empty until
            // selectSong runs.
            setChosenGame(std::make_shared<const ChosenGame>(ChosenGame{.song = std::move(song)}));
        }
    }
}

std::shared_ptr<Song> Store::selectedSong() const {
    return chosen_ ? chosen_->song : nullptr;
}

std::shared_ptr<TileSequence> Store::tileSequence() const {
    return chosen_ ? chosen_->tileSequence : nullptr;
}

std::shared_ptr<NativeAudioCache> Store::nativeAudioCache() const {
    return chosen_ ? chosen_->notePlayer : nullptr;
}

void Store::setVideoWatchesAllowed(int count) {
    // With a limit of 3, a count of 5 is stored as 3.
    videoWatchesAllowed_ = std::min(count, AppData::getInstance().videoWatchLimitBetweenGames);
}

void Store::countGameForFreeCoins(int score) {
    // A score of exactly 100 grants nothing; 101 does.
    if (score > MINIMUM_SCORE_TO_RESET_VIDEO_COUNTER) {
        setVideoWatchesAllowed(videoWatchesAllowed_ + 1);
    }
}

bool Store::isFreeCoinsButtonEnabled(bool onBonusWheelScreen) const {
    return halcyon::AdManager::getInstance().hasCachedRewardedVideo() && videoWatchesAllowed_ > 0 &&
           !onBonusWheelScreen &&
           PersistentData::getInstance().totalPlayerCoins() >= MINIMUM_TOTAL_COINS_TO_ENABLE_FREE_BUTTON;
}

void Store::setInterstitialCount(int count) {
    interstitialCount_ = count;
    // Only an exact 0 runs the slot, and the slot then refills the count, so a caller that stores
    // 0 reads back 3.
    if (interstitialCount_ == 0) {
        runInterstitialSlot();
    }
}

void Store::runInterstitialSlot() {
    interstitialCount_ = AMOUNT_OF_GAMES_BETWEEN_INTERSTITIALS;
    auto& ads = halcyon::AdManager::getInstance();
    // The notes offer needs its turn, a cached video and a score of at least 51; otherwise the
    // slot falls back to an interstitial.
    if (shouldDisplayNotesPromo && ads.hasCachedRewardedVideo() && gameScore > 50) {
        ads.videoAdLocation = AdLocations::GAME_OVER_NOTES;
        if (ads.hasCachedRewardedVideo() && offerNotesVideo) {
            offerNotesVideo();
        }
    } else {
        ads.showInterstitial();
    }
    // The turn flips even when the offer fell back to an interstitial. Starting from false, the
    // first slot shows an interstitial and the second may offer notes.
    shouldDisplayNotesPromo = !shouldDisplayNotesPromo;
}

Store::UnlockOutcome Store::unlockSong(const Song& song, const Instrument& instrument) {
    const auto price = song.getPrice(instrument);
    if (!price) {
        return UnlockOutcome::NotForSale;
    }
    auto& progress = PersistentData::getInstance();
    switch (price->currency) {
    case Price::CURRENCY_TYPE_STAR:
        // Stars are earned, never spent: the star sum is tested and the song unlocks at once.
        if (progress.getAmountOfUnlockedStars() < price->value) {
            return UnlockOutcome::CannotAfford;
        }
        progress.unlockSong(song.name, instrument.id);
        return UnlockOutcome::Unlocked;
    case Price::CURRENCY_TYPE_COIN:
    case Price::CURRENCY_TYPE_NOTE:
        if (!price->canPurchase(progress)) {
            return UnlockOutcome::CannotAfford;
        }
        // Payment comes before the unlock, and only after canPurchase has agreed, so a refused
        // purchase changes nothing.
        price->purchase(progress);
        progress.unlockSong(song.name, instrument.id);
        return UnlockOutcome::Unlocked;
    case Price::CURRENCY_TYPE_VIDEO: {
        auto& ads = halcyon::AdManager::getInstance();
        if (!ads.hasCachedRewardedVideo()) {
            return UnlockOutcome::CannotAfford;
        }
        ads.videoAdLocation = AdLocations::ITEM;
        // The song is still locked when this returns; its status is kept here before the video
        // starts, so the pending target is already set while it shows.
        targetVideoCurrencyStatus = progress.getVideoCurrencyStatus(song.name);
        ads.showRewardedVideo();
        return UnlockOutcome::VideoOffered;
    }
    default:
        return UnlockOutcome::NotForSale;
    }
}

void Store::setAudioEnabled(bool enabled) {
    audioEnabled_ = enabled;
    // Two switches must agree: playNote tests the store's flag, while the pool has its own.
    halcyon::AudioPool::getInstance().enabled = enabled;
}

void Store::selectSong(const std::shared_ptr<Song>& song, const std::string& instrumentId,
                       std::function<void()> onLoaded) {
    // A null song leaves the selection untouched, and onLoaded does not run.
    if (!song) {
        return;
    }
    std::function<void(const std::string&)> print;
    if (shouldDumpTileSequenceInfo) {
        print = [](const std::string& dump) {
            halcyon::Core::getInstance().print(dump);
        };
    }
    auto game = ChosenGameLoader::choose(song, instrumentId, print);
    // The game is published before loading starts, so code run by showLoading or onLoaded already
    // finds the new choice in the store.
    setChosenGame(game);
    // Opening the game removes what shows the wait.
    if (showLoading) {
        showLoading();
    }
    ChosenGameLoader::loadSamples(*game, std::move(onLoaded));
}

} // namespace keyrush
