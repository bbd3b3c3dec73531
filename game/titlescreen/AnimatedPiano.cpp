/*
 * Draws a one-octave keyboard and lights its keys from the notes a song controller reports on each
 * timer tick. The constructor builds only hidden parts; setup makes the song, its controller, the
 * timer and the sample cache, and setEnabled then starts or stops that timer. A tick records when
 * it was due and runs the controller, whose callback hands the note to the cache with that moment
 * and fades the matching key.
 */
#include "game/titlescreen/AnimatedPiano.hpp"

#include "framework/Core.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "game/appdata/AppData.hpp"
#include "game/music/Note.hpp"
#include "game/music/Song.hpp"
#include "game/music/SongController.hpp"
#include "game/sound/NativeAudioCache.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/time/Timer.hpp"
#include "platform/time/TimerScheduler.hpp"

#include <algorithm>

HALCYON_REGISTER_CLASS(keyrush::AnimatedPiano, "keyrush.display.ui.decorations::AnimatedPiano")

namespace keyrush {
namespace {

// The art: seven white keys of 80 units from x 12 of a 584-unit card, the five black keys
// centred on the joins after c, d, f, g and a.
constexpr double LEFT = -AnimatedPiano::WIDTH / 2.0 + 12.0;
constexpr double WHITE_KEY = 80.0;
constexpr double WHITE_CENTRE_Y = 12.0 + 105.0;
constexpr double BLACK_CENTRE_Y = 10.0 + 64.0;
// Where each key of KEY_NAMES lies: white keys by their number, black keys by the join.
struct KeyPlace {
    bool sharp;
    // A white key's centre is half a key past its slot, a black key's is on the slot itself. LEFT
    // is -280, so d (slot 1) sits at x -160 and cplus (slot 1) at -200.
    double slot;
};
// Must keep the order of KEY_NAMES, because the constructor reads both with one index. No sharp
// has slot 3: that join lies between e and f.
constexpr std::array<KeyPlace, 12> PLACES = {{{false, 0},
                                              {true, 1},
                                              {false, 1},
                                              {true, 2},
                                              {false, 2},
                                              {false, 3},
                                              {true, 4},
                                              {false, 4},
                                              {true, 5},
                                              {false, 5},
                                              {true, 6},
                                              {false, 6}}};
// Cut-off for catching up after a stalled frame, as the song player does.
constexpr int MAX_TICKS_PER_STEP = 8;

// Null when there is no Core; setup then makes no timer and the song doesn't advance.
platform::TimerScheduler* timers() {
    return halcyon::Core::exists() ? halcyon::Core::getInstance().timers() : nullptr;
}

} // namespace

AnimatedPiano::AnimatedPiano() {
    auto whites = std::make_shared<platform::Bitmap>("keyrush.display.ui.PianoWhiteKeys");
    whites->setPosition(-WIDTH / 2.0, 0.0);
    addChild(whites);
    auto blacks = std::make_shared<platform::Bitmap>("keyrush.display.ui.PianoBlackKeys");
    blacks->setPosition(-WIDTH / 2.0, 0.0);
    // White highlights lie under the black keys, black highlights over them.
    for (std::size_t i = 0; i < KEY_NAMES.size(); ++i) {
        if (PLACES[i].sharp) {
            continue;
        }
        auto key = platform::Bitmap::centredOnOrigin("keyrush.display.ui.PianoHighlightWhite");
        // The bitmap is centred in its holder, so the stretch in _light grows from the middle of
        // the key and not from a corner.
        auto holder = std::make_shared<platform::Container>();
        holder->addChild(key);
        holder->setName(std::string(KEY_NAMES[i]));
        holder->setPosition(LEFT + WHITE_KEY * PLACES[i].slot + WHITE_KEY / 2.0, WHITE_CENTRE_Y);
        highlights_[i] = holder;
        addChild(holder);
    }
    addChild(blacks);
    for (std::size_t i = 0; i < KEY_NAMES.size(); ++i) {
        if (!PLACES[i].sharp) {
            continue;
        }
        auto key = platform::Bitmap::centredOnOrigin("keyrush.display.ui.PianoHighlightBlack");
        auto holder = std::make_shared<platform::Container>();
        holder->addChild(key);
        holder->setName(std::string(KEY_NAMES[i]));
        holder->setPosition(LEFT + WHITE_KEY * PLACES[i].slot, BLACK_CENTRE_Y);
        highlights_[i] = holder;
        addChild(holder);
    }
    // The two loops above fill every entry between them, one the white keys and the other the
    // sharps, so no null check is needed here.
    for (const auto& h : highlights_) {
        h->setVisible(false);
    }
    setMouseChildren(false);
    setVisible(false);
    setAlpha(1.0);
}

AnimatedPiano::~AnimatedPiano() = default;

std::shared_ptr<platform::DisplayObject> AnimatedPiano::highlight(std::string_view keyName) const {
    for (std::size_t i = 0; i < KEY_NAMES.size(); ++i) {
        if (KEY_NAMES[i] == keyName) {
            return highlights_[i];
        }
    }
    return nullptr;
}

// The result is spelled as in KEY_NAMES, so "c+" gives "cplus", which highlight can look up.
std::string AnimatedPiano::keyNameOf(const Note& note) {
    if (note.type == "r") {
        return {};
    }
    std::string name = note.type;
    if (const auto plus = name.find('+'); plus != std::string::npos) {
        name.replace(plus, 1, "plus");
    }
    return name;
}

void AnimatedPiano::setup(std::function<void()> onSamplesReady) {
    if (isSet) {
        return;
    }
    // Set before the work starts, so a second call returns early and its callback is not run.
    isSet = true;
    auto& appData = AppData::getInstance();
    song = appData.findSongByName(appData.startSong);
    instrument = appData.findInstrumentById(appData.startInstrument);
    if (song) {
        appData.buildSongTracks(song);
        songController = std::make_unique<SongController>(*song);
        // The controller lives in the piano, so its callbacks may hold the piano by pointer.
        songController->setCallbacks([this](int trackIndex, const Note& note) { _onNote(trackIndex, note); },
                                     [] {});
        // The fraction is cut off and the period is at least 1 ms: 62.5 becomes 62, and 0.4
        // becomes 1. _light uses the same whole number, so fades match the timer's real pace.
        millisecondsPerTick = std::max(1, static_cast<int>(song->getMillisecondsPerTick(appData.platform)));
        if (auto* scheduler = timers()) {
            timer = scheduler->createTimer(millisecondsPerTick);
            timer->setMaxTicksPerStep(MAX_TICKS_PER_STEP);
        }
    }
    nativeAudioCache = std::make_shared<NativeAudioCache>();
    if (!song) {
        // Nothing to play: the title screen still goes on.
        if (onSamplesReady) {
            // Runs before setup returns, so the caller must be ready for the callback during the
            // call itself.
            onSamplesReady();
        }
        return;
    }
    nativeAudioCache->cacheSong(song, instrument, std::move(onSamplesReady));
}

// Call it after setup: without a timer only the flag changes, and setup doesn't start the timer it
// creates. Stopping is still possible after stopForGood; only starting is refused.
void AnimatedPiano::setEnabled(bool flag) {
    if (flag == playerEnabled_ || (flag && stoppedForGood_)) {
        return;
    }
    playerEnabled_ = flag;
    if (!timer) {
        return;
    }
    if (flag) {
        // The timer's callback holds the piano weakly, so it can't keep it alive, and the lock
        // holds it for the length of one tick. shared_from_this needs the piano to be owned by a
        // shared_ptr.
        std::weak_ptr<AnimatedPiano> weak = std::static_pointer_cast<AnimatedPiano>(shared_from_this());
        timer->setOnTick([weak] {
            if (auto piano = weak.lock()) {
                piano->_onTick();
            }
        });
        timer->start();
        return;
    }
    timer->clearOnTick();
    timer->stop();
}

void AnimatedPiano::stopForGood() {
    setEnabled(false);
    stoppedForGood_ = true;
}

void AnimatedPiano::_onTick() {
    if (!timer || !songController) {
        return;
    }
    // The timer has moved its due time on by one period before calling: this tick was due then.
    tickDueSeconds_ = static_cast<double>(timer->nextDueMs() - timer->periodMs()) / 1000.0;
    songController->onTick();
    // Cleared so that a note reported outside a tick can't be given an old moment.
    tickDueSeconds_.reset();
}

// All tracks share the one keyboard, so the track index is ignored. The cache gets the note before
// its key is looked up, so a note with no key here still reaches it.
void AnimatedPiano::_onNote(int /*trackIndex*/, const Note& note) {
    if (nativeAudioCache) {
        nativeAudioCache->playNote(note, tickDueSeconds_);
    }
    const std::string name = keyNameOf(note);
    if (name.empty()) {
        return;
    }
    if (auto key = highlight(name)) {
        _light(key, note);
    }
}

void AnimatedPiano::_light(const std::shared_ptr<platform::DisplayObject>& key, const Note& note) const {
    using A = halcyon::Animations;
    key->setVisible(true);
    key->setAlpha(1.0);
    if (key->name().find("plus") != std::string::npos) {
        key->setScaleX(SHARP_STRETCH_X);
        key->setScaleY(SHARP_STRETCH_Y);
    }
    // Stopping comes before the new tweens, as afterwards it would end those too. Without it, the
    // fade of an earlier strike could go on dimming a key that has just been struck again.
    A::stop(key);
    A::engine().to(key, SETTLE_SECONDS, {{A::scaleX(), 1.0}, {A::scaleY(), 1.0}},
                   platform::TweenOptions{.ease = platform::Ease::BounceOut});
    // The key fades over the note's whole length: 4 ticks of 62 ms take 0.248 seconds. It ends at
    // alpha 0 but still visible, which is why each strike sets alpha back to 1.
    const double seconds = millisecondsPerTick / 1000.0 * note.getLengthInTicks();
    A::engine().to(key, seconds, {{A::alpha(), 0.0}},
                   platform::TweenOptions{.ease = platform::Ease::SineOut});
}

} // namespace keyrush
