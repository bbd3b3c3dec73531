/*
 * Plays the songs of the player's list in an overlay with a turning record, a progress bar and
 * playback buttons. setCurrentSong() prepares the song, its controller and a timer with the song's
 * tick length; cacheCurrentSong() loads the samples, and setPlayerEnabled() starts or stops the
 * timer and the frame task. Each timer tick goes through _onTick() to the controller, which calls
 * back into _onNote() and _onSongEnd(). wasPlayingBeforeAnimation remembers across loading, resets
 * and song changes that playback should go on, and isCurrentSongCached tells whether it can start
 * at once.
 */
#include "game/songplayer/SongPlayerDialog.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/controllers/Updater.hpp"
#include "framework/display/dialogs/LoadingDialog.hpp"
#include "framework/display/ui/DialogStyle.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "framework/utils/Snippets.hpp"
#include "game/appdata/AppData.hpp"
#include "game/config/UISounds.hpp"
#include "game/menus/UIBaseScreen.hpp"
#include "game/music/Note.hpp"
#include "game/music/Song.hpp"
#include "game/progress/PersistentData.hpp"
#include "game/progress/SongStatus.hpp"
#include "platform/time/Timer.hpp"
#include "platform/time/TimerScheduler.hpp"

// Set by the build when the tree has the menus' drifting background.
#include "game/menus/AnimatedBackground.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

HALCYON_REGISTER_CLASS(keyrush::SongPlayerDialog, "keyrush.display.ui.songplayer::SongPlayerDialog")

namespace keyrush {

namespace {
using halcyon::DialogStyle;
using Element = halcyon::UISelectionController::Element;

// Layout, in design units of the 768 x 1024 area.
constexpr double kCardX = 59.0;
constexpr double kCardY = 118.0;
constexpr double kCardMargin = 24.0; // the card's art leaves room for its shadow
constexpr double kTitleY = 160.0;
constexpr double kInstrumentY = 218.0;
constexpr double kDiscoY = 432.0;
constexpr double kBarX = 134.0;
constexpr double kBarY = 626.0;
constexpr double kBarWidth = 500.0;
constexpr double kTimesY = 648.0;
constexpr double kButtonsY = 768.0;
// The five buttons stand around the middle at 384, at x = 144, 264, 384, 504 and 624.
constexpr double kButtonGap = 120.0;
constexpr double kOkY = 890.0;

// One function shared by all dialogs, so an output set before a dialog opens serves it too. Being
// a local static, it is built on first use.
std::function<void(const std::string&)>& dumpOutput() {
    static std::function<void(const std::string&)> output;
    return output;
}

std::string upper(std::string text) {
    // The unsigned char parameter matters: std::toupper is undefined for negative values, which a
    // plain char can give for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::shared_ptr<platform::TextLabel> label(platform::TextStyle style, const char* name, double x, double y) {
    auto l = std::make_shared<platform::TextLabel>(std::move(style));
    l->setName(name);
    l->setPosition(x, y);
    l->setMouseEnabled(false);
    return l;
}

// A button drawn centred on its position, so pressing it shrinks it about its middle.
std::shared_ptr<platform::Clip> centredButton(const char* name, std::initializer_list<const char*> looks) {
    // The clip gets one frame per picture, and picture number n is assigned to frame n, counted
    // from 1.
    auto button = std::make_shared<platform::Clip>(static_cast<int>(looks.size()));
    button->setName(name);
    int look = 1;
    for (const char* art : looks) {
        button->addLookPart(platform::Bitmap::centredOnOrigin(art), {look++});
    }
    button->setMouseChildren(false);
    button->gotoAndStop(1);
    return button;
}

platform::TimerScheduler* timers() {
    // Null when no Core exists, so callers check the result before using it.
    return halcyon::Core::exists() ? halcyon::Core::getInstance().timers() : nullptr;
}
} // namespace

SongPlayerDialog::SongPlayerDialog() {
    auto card = std::make_shared<platform::Bitmap>("keyrush.display.ui.SongPlayerCard");
    // The picture includes its margin, so it starts at 35, 94 to put the card's visible edge at
    // 59, 118.
    card->setPosition(kCardX - kCardMargin, kCardY - kCardMargin);
    addChild(card);

    // One line: a long title shrinks (down to 30) instead of wrapping onto the instrument's name.
    auto titleStyle = DialogStyle::title(600);
    titleStyle.wrap = false;
    titleStyle.minSize = 30.0;
    songTitle = addChild(label(std::move(titleStyle), "songTitle", 84.0, kTitleY));
    instrumentDescription =
        addChild(label(DialogStyle::message(600), "instrumentDescription", 84.0, kInstrumentY));

    disco = std::make_shared<Disco>();
    disco->setName("disco");
    disco->setPosition(384.0, kDiscoY);
    addChild(disco);

    auto track = std::make_shared<platform::Bitmap>("keyrush.display.ui.SongPlayerProgressTrack");
    track->setPosition(kBarX, kBarY);
    addChild(track);
    progressBar = std::make_shared<platform::Bitmap>("keyrush.display.ui.SongPlayerProgressFill");
    progressBar->setName("progressBar");
    progressBar->setPosition(kBarX, kBarY);
    addChild(progressBar);

    auto timeStyle =
        platform::TextStyle::boldCentred(DialogStyle::DISPLAY_FACE, 24, DialogStyle::SOFT_INK, 160);
    timeStyle.align = platform::TextAlign::Left;
    currentTime = addChild(label(timeStyle, "currentTime", kBarX, kTimesY));
    // label() takes the style by value, so changing the alignment here leaves currentTime as it
    // was.
    timeStyle.align = platform::TextAlign::Right;
    // The box is 160 wide and starts at 474, so right-aligned text ends at 634, where the bar
    // ends.
    totalTime = addChild(label(timeStyle, "totalTime", kBarX + kBarWidth - 160.0, kTimesY));

    btnLoop = addChild(centredButton(
        "btnLoop", {"keyrush.display.ui.SongPlayerLoopOff", "keyrush.display.ui.SongPlayerLoopOn"}));
    btnLoop->setPosition(384.0 - 2.0 * kButtonGap, kButtonsY);
    btnPrevious = std::make_shared<halcyon::RoundButton>();
    btnPrevious->setName("btnPrevious");
    btnPrevious->setPosition(384.0 - kButtonGap, kButtonsY);
    addChild(btnPrevious);
    btnPlay = std::make_shared<halcyon::RoundButton>();
    btnPlay->setName("btnPlay");
    btnPlay->setPosition(384.0, kButtonsY);
    addChild(btnPlay);
    btnNext = std::make_shared<halcyon::RoundButton>();
    btnNext->setName("btnNext");
    btnNext->setPosition(384.0 + kButtonGap, kButtonsY);
    addChild(btnNext);
    btnReset = addChild(centredButton("btnReset", {"keyrush.display.ui.SongPlayerRestart"}));
    btnReset->setPosition(384.0 + 2.0 * kButtonGap, kButtonsY);

    btnOK = std::make_shared<platform::Clip>();
    btnOK->setName("btnOK");
    auto pill = std::make_shared<halcyon::PillButton>("OK");
    // Moved by half its size, the pill is centred on btnOK's origin and shrinks about its middle
    // when pressed.
    pill->setPosition(-halcyon::PillButton::WIDTH / 2.0, -halcyon::PillButton::HEIGHT / 2.0);
    btnOK->addChild(pill);
    btnOK->setMouseChildren(false);
    btnOK->setPosition(384.0, kOkY);
    addChild(btnOK);

    btnPrevious->setup(halcyon::RoundButton::ICON_BACKWARD);
    btnNext->setup(halcyon::RoundButton::ICON_FORWARD);
    btnPlay->setup(halcyon::RoundButton::ICON_PLAY);
    btnLoop->setAlpha(SIDE_BUTTON_ALPHA);
    btnReset->setAlpha(SIDE_BUTTON_ALPHA);
    btnLoop->gotoAndStop(LOOP_OFF);
    // The record turns and bounces over everything else.
    setChildIndex(disco, numChildren() - 1);
    // Stays off while the dialog is open; dispose() turns it on again.
    _setBackgroundEnabled(false);

    const auto& progress = PersistentData::getInstance();
    currentSongStatus = progress.getSongStatus(progress.selectedSongName(), progress.selectedInstrumentId());
    // Without a status for the selected song and instrument, the first one in the list is used.
    // With an empty list the status stays null, and setCurrentSong() shows blank texts and a total
    // time of zero.
    if (!currentSongStatus && !progress.getArrayfiedSongStatuses().empty()) {
        currentSongStatus = progress.getArrayfiedSongStatuses().front();
    }
    // Comes last because it writes to the labels, buttons and record made above. No shared_ptr
    // owns the dialog yet, so nothing reached from here may call self().
    setCurrentSong();
}

SongPlayerDialog::~SongPlayerDialog() {
    // Covers a dialog destroyed without dispose(). setPlayerEnabled() is no option here, as it
    // needs self(), which cannot work in a destructor.
    if (timer) {
        timer->stop();
        timer->clearOnTick();
    }
}

std::shared_ptr<SongPlayerDialog> SongPlayerDialog::open() {
    auto& overlays = halcyon::StageUIController::getInstance();
    // Keeps to one player at a time: a second call returns the dialog that is already shown.
    if (auto shown = overlays.findComponentByClass<SongPlayerDialog>()) {
        return shown;
    }
    auto dialog = std::make_shared<SongPlayerDialog>();
    overlays.addComponent(dialog);
    return dialog;
}

void SongPlayerDialog::setDumpOutput(std::function<void(const std::string&)> output) {
    dumpOutput() = std::move(output);
}

std::shared_ptr<SongPlayerDialog> SongPlayerDialog::self() {
    return std::static_pointer_cast<SongPlayerDialog>(shared_from_this());
}

void SongPlayerDialog::_setBackgroundEnabled(bool enabled) const {
    const auto& background = halcyon::StageUIController::getInstance().getBackground();
    // A background of another type, or none, is left alone.
    if (auto drifting = std::dynamic_pointer_cast<AnimatedBackground>(background)) {
        drifting->setEnabled(enabled);
    }
}

void SongPlayerDialog::activate() {
    Dialog::activate();
    auto dialog = self();
    // The dialog owns the controller, so handlers holding the dialog strongly would form a cycle
    // and keep both alive.
    std::weak_ptr<SongPlayerDialog> weak = dialog;
    const auto forward = [weak](void (SongPlayerDialog::*handler)(const Element&)) {
        return [weak, handler](const Element& e) {
            if (auto d = weak.lock()) {
                ((*d).*handler)(e);
            }
        };
    };
    uiSelectionController = std::make_shared<halcyon::UISelectionController>(
        std::vector<Element>{btnPlay, btnNext, btnPrevious, btnOK, btnReset, btnLoop},
        forward(&SongPlayerDialog::_onPress), forward(&SongPlayerDialog::_onRelease),
        forward(&SongPlayerDialog::_onSelect));
    uiSelectionController->activate(dialog);
    // Loading starts here and not in the constructor, because its callback needs a weak pointer
    // from self().
    cacheCurrentSong();
}

void SongPlayerDialog::dispose() {
    setPlayerEnabled(false);
    // A reset still waiting would otherwise enable the buttons and perhaps start playback in a
    // closed dialog.
    _cancelResetCall();
    if (timer) {
        timer->stop();
        timer->clearOnTick();
    }
    _setBackgroundEnabled(true);
    Dialog::dispose();
}

// The current song ---------------------------------------------------------------------------

void SongPlayerDialog::setCurrentSong() {
    // Stopping does nothing during construction, when nothing plays yet.
    setPlayerEnabled(false);
    // The samples belong to the song before; until new ones are loaded, the play button goes
    // through cacheCurrentSong().
    isCurrentSongCached = false;
    timeElapsed = 0.0;
    lastTime.reset();
    auto& appData = AppData::getInstance();
    song = currentSongStatus ? appData.findSongByName(currentSongStatus->songName) : nullptr;
    const auto& progress = PersistentData::getInstance();
    // The status decides the instrument only when songs are generated per instrument and it names
    // one; otherwise the player's selected instrument is used.
    const std::string instrumentId =
        appData.shouldGenerateSongsForEachInstrument && currentSongStatus && currentSongStatus->instrumentId
            ? *currentSongStatus->instrumentId
            : progress.selectedInstrumentId();
    instrument = appData.findInstrumentById(instrumentId);
    if (song) {
        // Done before _newSongController() hands the song to its controller.
        appData.buildSongTracks(song);
    }
    songTitle->setText(song ? upper(song->name) : std::string());
    if (song) {
        disco->setAlbum(song->albumId);
    }
    disco->setRotation(0.0);
    instrumentDescription->setText(instrument ? upper(instrument->name) : std::string());
    // Cut to whole milliseconds, so 15.6 becomes 15. The lower bound of 1 keeps a shorter tick
    // from becoming 0, which would stop timeElapsed from advancing.
    millisecondsPerTick =
        song ? std::max(1, static_cast<int>(song->getMillisecondsPerTick(appData.platform))) : 1;
    _newSongController();
    // Uses the rounded tick length, the same one _onTick() adds up, so bar and clock agree: 3000
    // ticks of 20 ms make 60000 ms.
    timeTotal = song ? static_cast<double>(song->lengthInTicks) * millisecondsPerTick : 0.0;
    // Enabled again when loading, the pause of a reset or the bounce of a song change ends.
    _setButtonsEnabled(false);
    progressBar->setScaleX(0.0);
    currentTime->setText(halcyon::Snippets::millisecondsToMmSs(0));
    totalTime->setText(halcyon::Snippets::millisecondsToMmSs(timeTotal));
    // The period differs from song to song, so the old timer is detached and a new one made. It is
    // only created here; setPlayerEnabled(true) starts it.
    if (timer) {
        timer->stop();
        timer->clearOnTick();
    }
    timer.reset();
    if (auto* scheduler = timers()) {
        timer = scheduler->createTimer(millisecondsPerTick);
        timer->setMaxTicksPerStep(MAX_TICKS_PER_STEP);
    }
}

void SongPlayerDialog::_newSongController() {
    // A fresh controller is also how resetCurrentSong() gets back to the beginning. Without a song
    // it stays null, and _onTick() then does nothing.
    songController.reset();
    if (!song) {
        return;
    }
    songController = std::make_unique<SongController>(*song);
    // The controller lives in the dialog, so its callbacks may hold the dialog by pointer.
    songController->setCallbacks([this](int trackIndex, const Note& note) { _onNote(trackIndex, note); },
                                 [this] { _onSongEnd(); });
}

void SongPlayerDialog::cacheCurrentSong() {
    if (!song) {
        return;
    }
    nativeAudioCache = std::make_shared<NativeAudioCache>();
    auto& overlays = halcyon::StageUIController::getInstance();
    // Removed by the callback below, before any of its early returns, so the loading overlay goes
    // even if this dialog is gone or shows another song.
    overlays.addComponent(std::make_shared<halcyon::LoadingDialog>());
    std::weak_ptr<SongPlayerDialog> weak = self();
    const std::weak_ptr<Song> cachedSong = song;
    nativeAudioCache->cacheSong(song, instrument, [weak, cachedSong] {
        halcyon::StageUIController::getInstance().removeComponentByClass<halcyon::LoadingDialog>();
        auto dialog = weak.lock();
        // Samples of a song the player has moved past since leave its state alone.
        if (!dialog || dialog->song != cachedSong.lock()) {
            return;
        }
        dialog->_setButtonsEnabled(true);
        dialog->isCurrentSongCached = true;
        // Playback asked for before the samples were there begins now.
        if (dialog->wasPlayingBeforeAnimation) {
            dialog->_startPlaying();
        }
    });
}

void SongPlayerDialog::stopForBackground() {
    setPlayerEnabled(false);
    // _onSelect() reads the icon to tell play from pause, so it has to change together with the
    // playing state.
    btnPlay->setup(halcyon::RoundButton::ICON_PLAY);
}

void SongPlayerDialog::_startPlaying() {
    setPlayerEnabled(true);
    btnPlay->setup(halcyon::RoundButton::ICON_PAUSE);
}

void SongPlayerDialog::resetCurrentSong() {
    // Stops, goes back to the start and, after a short pause, plays on if
    // wasPlayingBeforeAnimation is set. Both the restart button and a looped song's end come here.
    setPlayerEnabled(false);
    _setButtonsEnabled(false);
    progressBar->setScaleX(0.0);
    currentTime->setText(halcyon::Snippets::millisecondsToMmSs(0));
    _newSongController();
    timeElapsed = 0.0;
    btnPlay->setAlpha(DISABLED_ALPHA);
    // A second reset during the pause replaces the first, so only one delayed call is left.
    _cancelResetCall();
    if (auto* scheduler = timers()) {
        std::weak_ptr<SongPlayerDialog> weak = self();
        resetCall_ =
            scheduler->callLater(static_cast<std::int64_t>(RESET_PAUSE_SECONDS * 1000.0), self(), [weak] {
                auto dialog = weak.lock();
                if (!dialog) {
                    return;
                }
                // The call has run, so its id is dropped and _cancelResetCall() will not try to
                // cancel it later.
                dialog->resetCall_.reset();
                dialog->btnPlay->setAlpha(ENABLED_ALPHA);
                dialog->_setButtonsEnabled(true);
                if (!dialog->wasPlayingBeforeAnimation) {
                    return;
                }
                // Playing a song whose samples are not loaded would sound another song's notes.
                if (dialog->isCurrentSongCached) {
                    dialog->_startPlaying();
                } else {
                    dialog->cacheCurrentSong();
                }
            });
    }
}

void SongPlayerDialog::_cancelResetCall() {
    if (resetCall_) {
        if (auto* scheduler = timers()) {
            scheduler->cancel(*resetCall_);
        }
        resetCall_.reset();
    }
}

void SongPlayerDialog::shiftSong(bool forward) {
    const auto& statuses = PersistentData::getInstance().getArrayfiedSongStatuses();
    // Stays the current song if the search below finds nothing unlocked.
    std::shared_ptr<SongStatus> next = currentSongStatus;
    const auto count = static_cast<std::ptrdiff_t>(statuses.size());
    const auto at = std::find(statuses.begin(), statuses.end(), currentSongStatus);
    if (count > 0) {
        // For a current song missing from the list, -1 makes the first forward step land on index
        // 0, and 0 makes the first backward step land on the last index.
        const std::ptrdiff_t from = at == statuses.end() ? (forward ? -1 : 0) : at - statuses.begin();
        for (std::ptrdiff_t step = 1; step <= count; ++step) {
            // The remainder can be negative in C++, hence the added count. With 5 songs, going
            // back from index 0 gives -1, then 4; going on from 4 gives 5, then 0. From a listed
            // song the last step returns to that song, so it is picked again if it is the only one
            // unlocked.
            const std::ptrdiff_t i = ((from + (forward ? step : -step)) % count + count) % count;
            if (statuses[static_cast<std::size_t>(i)]->unlocked) {
                next = statuses[static_cast<std::size_t>(i)];
                break;
            }
        }
    }
    // Otherwise the delayed call of the old song could enable the buttons or start playback in the
    // middle of the bounce.
    _cancelResetCall();
    btnPlay->setAlpha(ENABLED_ALPHA);
    setPlayerEnabled(false);
    currentSongStatus = next;
    setCurrentSong();
    // On Android a song change does not play on by itself: the flag is cleared and the player has
    // to press play.
    if (halcyon::Core::getInstance().getPlatform() == halcyon::Core::PLATFORM_ANDROID) {
        wasPlayingBeforeAnimation = false;
        btnPlay->setup(halcyon::RoundButton::ICON_PLAY);
    }
    using A = halcyon::Animations;
    auto record = std::static_pointer_cast<platform::DisplayObject>(disco);
    // This also ends the spin to upright that stopping has just begun; setCurrentSong() has
    // already set the rotation to 0. An interrupted bounce would leave the record enlarged, so the
    // scale is put back as well.
    A::engine().stopTarget(record);
    disco->setScale(1.0);
    std::weak_ptr<SongPlayerDialog> weak = self();
    platform::TweenOptions options;
    options.ease = platform::Ease::BounceOut;
    options.onComplete = [weak] {
        auto dialog = weak.lock();
        if (!dialog) {
            return;
        }
        // Loading waits until the bounce has ended. If nothing was playing it is put off further,
        // until play is pressed, so paging through songs loads no samples.
        if (dialog->wasPlayingBeforeAnimation) {
            dialog->cacheCurrentSong();
        } else {
            dialog->_setButtonsEnabled(true);
        }
    };
    A::engine().fromTo(record, BOUNCE_SECONDS,
                       {{A::scaleX(), 1.0 + BOUNCE_GROWTH, 1.0}, {A::scaleY(), 1.0 + BOUNCE_GROWTH, 1.0}},
                       std::move(options));
}

// Playback ------------------------------------------------------------------------------------

void SongPlayerDialog::setPlayerEnabled(bool flag) {
    // Repeated calls change nothing, so callers may stop freely. Returning before self() is also
    // what lets the constructor get here.
    if (flag == playerEnabled_) {
        return;
    }
    playerEnabled_ = flag;
    auto dialog = self();
    auto task = halcyon::TaskFunc::bind(dialog, &SongPlayerDialog::_onFrame);
    const halcyon::ObjectRef owner(std::static_pointer_cast<platform::DisplayObject>(dialog));
    auto& updater = halcyon::Updater::getInstance();
    if (flag) {
        updater.addTask(task, owner);
        if (timer) {
            std::weak_ptr<SongPlayerDialog> weak = dialog;
            // Set at every start, because stopping clears it.
            timer->setOnTick([weak] {
                if (auto d = weak.lock()) {
                    d->_onTick();
                }
            });
            timer->start();
        }
        return;
    }
    // Forgetting the time keeps the next start from turning the record by the whole length of the
    // break.
    lastTime.reset();
    using A = halcyon::Animations;
    auto record = std::static_pointer_cast<platform::DisplayObject>(disco);
    std::weak_ptr<Disco> weakDisco = disco;
    platform::TweenOptions options;
    options.onComplete = [weakDisco] {
        if (auto d = weakDisco.lock()) {
            d->setRotation(0.0); // -360 is upright; 0 keeps the record an upright copy to draw
        }
    };
    // _onFrame() keeps the angle from -180 up to 180, so the way back to -360 is between half a
    // turn and one and a half: from 90 it is 450 degrees.
    A::engine().to(record, UPRIGHT_SECONDS, {{platform::prop::rotation<platform::DisplayObject>(), -360.0}},
                   std::move(options));
    updater.removeTask(task, owner);
    if (timer) {
        timer->clearOnTick();
        timer->stop();
    }
}

void SongPlayerDialog::_onTick() {
    if (!timer || !songController) {
        return;
    }
    // The timer has moved its due time on by one period before calling: this tick was due then.
    tickDueSeconds_ = static_cast<double>(timer->nextDueMs() - timer->periodMs()) / 1000.0;
    timeElapsed += millisecondsPerTick;
    currentTime->setText(halcyon::Snippets::millisecondsToMmSs(timeElapsed));
    // Held at 1 so the bar cannot outgrow its track; a total of zero shows an empty bar instead of
    // dividing by it.
    progressBar->setScaleX(timeTotal > 0.0 ? std::min(1.0, timeElapsed / timeTotal) : 0.0);
    // Notes sounded during this call reach _onNote() with the tick's due time, so a tick that runs
    // late still passes on when it was meant to sound. A next due time of 1040 ms and a period of
    // 20 ms give 1.02 seconds. Clearing it afterwards limits the value to this tick.
    songController->onTick();
    tickDueSeconds_.reset();
}

void SongPlayerDialog::_onNote(int trackIndex, const Note& note) {
    if (nativeAudioCache) {
        nativeAudioCache->playNote(note, tickDueSeconds_);
    }
    if (const auto& out = dumpOutput()) {
        out("[SongPlayer] Track " + std::to_string(trackIndex) + " did play note: " + note.getSerial());
    }
}

void SongPlayerDialog::_onSongEnd() {
    if (const auto& out = dumpOutput()) {
        out("[SongPlayer] Song Completed!");
    }
    // A looped song restarts after the reset's pause; otherwise the next unlocked song follows.
    // Either way wasPlayingBeforeAnimation decides whether it plays.
    if (loopEnabled) {
        resetCurrentSong();
    } else {
        shiftSong(true);
    }
}

void SongPlayerDialog::_onFrame(const halcyon::FrameEvent& /*event*/) {
    auto* scheduler = timers();
    if (scheduler == nullptr) {
        return;
    }
    const auto now = static_cast<double>(scheduler->nowMs());
    // The first frame after a start only notes the time, as there is no earlier one to measure
    // from.
    if (lastTime) {
        // Kept within a turn, as a display angle is, so the -360 of stopping is a short spin back.
        double turned = disco->rotation() + (now - *lastTime) * DEGREES_PER_MILLISECOND;
        // Shifting by 180 wraps the angle: 190 gives 370, then 10, then -170. For -190 the
        // remainder is -10, and adding 180 gives 170.
        turned = std::fmod(turned + 180.0, 360.0);
        disco->setRotation(turned < 0.0 ? turned + 180.0 : turned - 180.0);
    }
    lastTime = now;
}

// Buttons -------------------------------------------------------------------------------------

void SongPlayerDialog::_setButtonsEnabled(bool enabled) {
    // The alpha is the enabled state itself: the press, release and select handlers ignore an
    // element below MIN_SELECTABLE_ALPHA. btnOK is not touched here, so disabling the others
    // leaves closing as it was.
    btnPlay->setAlpha(enabled ? ENABLED_ALPHA : DISABLED_ALPHA);
    btnNext->setAlpha(enabled ? ENABLED_ALPHA : DISABLED_ALPHA);
    btnPrevious->setAlpha(enabled ? ENABLED_ALPHA : DISABLED_ALPHA);
    btnLoop->setAlpha(enabled ? SIDE_BUTTON_ALPHA : DISABLED_ALPHA);
    btnReset->setAlpha(enabled ? SIDE_BUTTON_ALPHA : DISABLED_ALPHA);
}

bool SongPlayerDialog::_isRoundButton(const Element& element, const SongPlayerDialog& dialog) {
    // The casts to RoundButton in _onPress() and _onRelease() rely on this list holding only
    // buttons of that type.
    return element == dialog.btnPlay || element == dialog.btnNext || element == dialog.btnPrevious;
}

void SongPlayerDialog::_onPress(const Element& element) {
    if (!element || element->alpha() < MIN_SELECTABLE_ALPHA) {
        return;
    }
    if (_isRoundButton(element, *this)) {
        std::static_pointer_cast<halcyon::RoundButton>(element)->setPressed(true, false);
    } else {
        element->setScale(PRESSED_SCALE);
    }
}

void SongPlayerDialog::_onRelease(const Element& element) {
    if (!element || element->alpha() < MIN_SELECTABLE_ALPHA) {
        return;
    }
    if (_isRoundButton(element, *this)) {
        std::static_pointer_cast<halcyon::RoundButton>(element)->setPressed(false, false);
    } else {
        element->setScale(1.0);
    }
}

void SongPlayerDialog::_onSelect(const Element& element) {
    if (!element || element->alpha() < MIN_SELECTABLE_ALPHA) {
        return;
    }
    auto keep = self(); // closing drops the last reference held by the overlays
    // Runs before the action, which may lower the button's alpha; _onRelease() would then ignore
    // it and leave it looking pressed.
    _onRelease(element);
    halcyon::Core::getInstance().soundEffects().play(UISounds::BUTTON_CLICK);
    if (element == btnOK) {
        dispose();
    } else if (element == btnPlay) {
        if (btnPlay->icon->frame() == halcyon::RoundButton::ICON_PLAY) {
            // Set before the check, because the callback of cacheCurrentSong() reads it to start
            // playback once the samples are there.
            wasPlayingBeforeAnimation = true;
            if (isCurrentSongCached) {
                _startPlaying();
            } else {
                cacheCurrentSong();
            }
        } else {
            setPlayerEnabled(false);
            btnPlay->setup(halcyon::RoundButton::ICON_PLAY);
            // After a pause by hand, a reset or song change must not start playing by itself.
            wasPlayingBeforeAnimation = false;
        }
    } else if (element == btnLoop) {
        loopEnabled = !loopEnabled;
        btnLoop->gotoAndStop(loopEnabled ? LOOP_ON : LOOP_OFF);
    } else if (element == btnReset) {
        resetCurrentSong();
    } else if (element == btnPrevious) {
        shiftSong(false);
    } else if (element == btnNext) {
        shiftSong(true);
    }
}

} // namespace keyrush
