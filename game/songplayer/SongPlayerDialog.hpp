#pragma once

#include "framework/controllers/FrameEvent.hpp"
#include "framework/controllers/UISelectionController.hpp"
#include "framework/display/dialogs/Dialog.hpp"
#include "framework/display/ui/PillButton.hpp"
#include "framework/display/ui/RoundButton.hpp"
#include "game/config/Instrument.hpp"
#include "game/music/SongController.hpp"
#include "game/songplayer/Disco.hpp"
#include "game/sound/NativeAudioCache.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Clip.hpp"
#include "platform/display/TextLabel.hpp"
#include "platform/time/DelayedCallHandle.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Timer;
}

namespace keyrush {

class Song;
class SongStatus;

// A music player for the player's unlocked songs over the home screen: the song's title and
// instrument, its album on a record that turns while music plays, elapsed and total time with
// a progress bar, previous / play-pause / next, loop, restart and OK.
//
// The song clock is stepped by a repeating timer of one tick. Each note is handed to the note
// player with the moment its tick fell due (the timer's own due time, within the frame that
// fired it), so what is heard keeps the song's grid to the sample, whatever the frame rate.
class SongPlayerDialog : public halcyon::Dialog {
public:
    static constexpr double ENABLED_ALPHA = 1.0;
    static constexpr double SIDE_BUTTON_ALPHA = 0.9; // loop and restart
    static constexpr double DISABLED_ALPHA = 0.5;
    static constexpr double MIN_SELECTABLE_ALPHA = 0.8;
    static constexpr double PRESSED_SCALE = 0.9;
    static constexpr double RESET_PAUSE_SECONDS = 0.4;
    static constexpr double BOUNCE_SECONDS = 0.4;
    static constexpr double BOUNCE_GROWTH = 0.2;
    static constexpr double UPRIGHT_SECONDS = 0.3;
    static constexpr double DEGREES_PER_MILLISECOND = 1.0 / 3.0;
    // A stalled frame catches up at most this many ticks; the rest are skipped, not burst.
    static constexpr int MAX_TICKS_PER_STEP = 4;
    static constexpr int LOOP_OFF = 1;
    static constexpr int LOOP_ON = 2;

    // The song and instrument selected in the saved progress become the current song.
    SongPlayerDialog();
    ~SongPlayerDialog() override;

    // Opens the player over the current screen, unless one is open already (then that one is
    // returned). This is what the home screen's song player row calls.
    static std::shared_ptr<SongPlayerDialog> open();

    // Where "[SongPlayer] " lines go (the SHOULD_DUMP_SONG_PLAYER_DATA switch); none: quiet.
    static void setDumpOutput(std::function<void(const std::string&)> output);

    void activate() override;
    // Closes: playback stops and the menus' background drifts again.
    void dispose() override;

    // Runs or stops the timer and the record's turning; nothing when unchanged.
    void setPlayerEnabled(bool flag);
    [[nodiscard]] bool playerEnabled() const { return playerEnabled_; }

    // The application went to the background: silence, and the play icon shows. The wish to
    // play is kept, so a later song change or restart plays again once ready.
    void stopForBackground();

    void setCurrentSong();
    void cacheCurrentSong();
    void resetCurrentSong();
    void shiftSong(bool forward = true);

    // Laid-out parts.
    std::shared_ptr<platform::TextLabel> songTitle;
    std::shared_ptr<platform::TextLabel> instrumentDescription;
    std::shared_ptr<platform::TextLabel> currentTime;
    std::shared_ptr<platform::TextLabel> totalTime;
    std::shared_ptr<Disco> disco;
    std::shared_ptr<platform::Bitmap> progressBar; // horizontal scale 0..1
    std::shared_ptr<halcyon::RoundButton> btnPrevious;
    std::shared_ptr<halcyon::RoundButton> btnNext;
    std::shared_ptr<halcyon::RoundButton> btnPlay; // public: the application shows its play icon
    std::shared_ptr<platform::Clip> btnLoop;       // look 1 loop off, 2 loop on
    std::shared_ptr<platform::Clip> btnReset;
    std::shared_ptr<platform::Clip> btnOK;

    std::shared_ptr<SongStatus> currentSongStatus;
    std::shared_ptr<Song> song;
    std::optional<Instrument> instrument;
    int millisecondsPerTick = 0;
    double timeElapsed = 0.0;
    double timeTotal = 0.0;
    std::shared_ptr<platform::Timer> timer;
    std::unique_ptr<SongController> songController;
    std::shared_ptr<NativeAudioCache> nativeAudioCache;
    std::optional<double> lastTime;
    bool loopEnabled = false;
    bool wasPlayingBeforeAnimation = false;
    bool isCurrentSongCached = false;
    std::shared_ptr<halcyon::UISelectionController> uiSelectionController;

private:
    void _onTick();
    void _onFrame(const halcyon::FrameEvent& event);
    void _onNote(int trackIndex, const Note& note);
    void _onSongEnd();
    void _onPress(const halcyon::UISelectionController::Element& element);
    void _onRelease(const halcyon::UISelectionController::Element& element);
    void _onSelect(const halcyon::UISelectionController::Element& element);
    void _setButtonsEnabled(bool enabled);
    void _startPlaying();
    void _newSongController();
    void _setBackgroundEnabled(bool enabled) const;
    [[nodiscard]] static bool _isRoundButton(const halcyon::UISelectionController::Element& element,
                                             const SongPlayerDialog& dialog);
    [[nodiscard]] std::shared_ptr<SongPlayerDialog> self();
    void _cancelResetCall();

    bool playerEnabled_ = false;
    // When on the frame clock the tick being played fell due.
    std::optional<double> tickDueSeconds_;
    std::optional<platform::DelayedCallHandle> resetCall_;
};

} // namespace keyrush
