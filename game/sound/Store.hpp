#pragma once

#include "framework/utils/Object.hpp"
#include "framework/utils/Singleton.hpp"

#include <functional>
#include <memory>
#include <string>

namespace keyrush {

class Instrument;
class NativeAudioCache;
struct ChosenGame;
class Song;
class TileSequence;
class VideoCurrencyStatus;

// The economy of this launch: the selected song with its tiles and samples, the running
// game's score, coins and stars, the sound switch and the counters that pace rewarded
// videos and interstitials between games. Nothing here is saved.
class Store : public halcyon::Object, public halcyon::Singleton<Store> {
public:
    static constexpr int AMOUNT_OF_GAMES_BETWEEN_INTERSTITIALS = 3;
    static constexpr int MINIMUM_SCORE_TO_RESET_VIDEO_COUNTER = 100;
    static constexpr int MINIMUM_TOTAL_COINS_TO_ENABLE_FREE_BUTTON = 60;

    // What unlocking a locked song by its price came to.
    enum class UnlockOutcome {
        Unlocked,     // paid (or earned by stars) and unlocked
        CannotAfford, // the balance, the star sum or a ready video is missing
        VideoOffered, // a video-priced song: the rewarded video is showing
        NotForSale,   // only the bonus wheel and gifts unlock it
    };

    // Builds the selection from the saved progress when there is one.
    Store();

    // A development switch: every tile sequence built is printed.
    bool shouldDumpTileSequenceInfo = false;

    [[nodiscard]] bool audioEnabled() const { return audioEnabled_; }
    // Not saved: every launch starts with sound on.
    void setAudioEnabled(bool enabled);

    // Saves the selection, builds the song's voices and tile sequence for the selected
    // instrument (the chosen game) and loads its samples; onLoaded runs when they are ready.
    // The player waits meanwhile behind what `showLoading` shows (the application's loading
    // indicator).
    void selectSong(const std::shared_ptr<Song>& song, const std::string& instrumentId = "",
                    std::function<void()> onLoaded = {});

    // How many free-coins videos may be watched now; never above the configured limit.
    [[nodiscard]] int videoWatchesAllowed() const { return videoWatchesAllowed_; }
    void setVideoWatchesAllowed(int count);
    // A game scoring more than MINIMUM_SCORE_TO_RESET_VIDEO_COUNTER grants one more video.
    void countGameForFreeCoins(int score);
    // The top bar's free-coins button: a video ready, one allowed, not on the wheel, enough lifetime coins.
    [[nodiscard]] bool isFreeCoinsButtonEnabled(bool onBonusWheelScreen) const;

    // Games still to go before the next interstitial or notes offer; storing 0 runs that slot.
    [[nodiscard]] int interstitialCount() const { return interstitialCount_; }
    void setInterstitialCount(int count);

    // A locked song tapped in the song list, for the given instrument's price.
    UnlockOutcome unlockSong(const Song& song, const Instrument& instrument);

    bool shouldDisplayNotesPromo = false;
    std::shared_ptr<VideoCurrencyStatus> targetVideoCurrencyStatus;
    // The application's own: a model opens no dialog, it asks through these.
    std::function<void()> showLoading;
    // The notes offer of an interstitial slot (a rewarded video for extra notes).
    std::function<void()> offerNotesVideo;

    // The game chosen last, as the game screen gets it; before any choice, the saved selection
    // (a song with no tiles or samples yet), or null when there is none.
    [[nodiscard]] std::shared_ptr<const ChosenGame> chosenGame() const { return chosen_; }
    // The one place the chosen game is replaced.
    void setChosenGame(std::shared_ptr<const ChosenGame> game) { chosen_ = std::move(game); }
    // The chosen game's parts, each null when there is none.
    [[nodiscard]] std::shared_ptr<Song> selectedSong() const;
    [[nodiscard]] std::shared_ptr<TileSequence> tileSequence() const;
    [[nodiscard]] std::shared_ptr<NativeAudioCache> nativeAudioCache() const;
    // The running (or last) game; the game screen zeroes them when a game starts.
    int gameScore = 0;
    int gameCoins = 0;
    int gameStars = 0;

private:
    void runInterstitialSlot();

    std::shared_ptr<const ChosenGame> chosen_;

    bool audioEnabled_ = true;
    int videoWatchesAllowed_ = 0;
    int interstitialCount_ = 0;
};

} // namespace keyrush
