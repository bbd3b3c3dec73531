#pragma once

#include "game/config/Instrument.hpp"
#include "platform/display/Clip.hpp"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace platform {
class Timer;
}

namespace keyrush {

class NativeAudioCache;
class Note;
class Song;
class SongController;

// The one-octave keyboard of the title screen. It plays the configured start song with the
// start instrument and lights each key while its note sounds: every octave lights the same
// key, sharps are the "plus" keys, rests light nothing. Its notes keep the song's grid: the
// timer's ticks fall on the start plus n periods and each note is handed the moment its tick
// fell due, not the frame that noticed it.
class AnimatedPiano : public platform::Clip {
public:
    static constexpr std::array<std::string_view, 12> KEY_NAMES = {
        "c", "cplus", "d", "dplus", "e", "f", "fplus", "g", "gplus", "a", "aplus", "b"};
    // The art's size at scale 1, in design units; the top centre is the origin.
    static constexpr double WIDTH = 584.0;
    static constexpr double HEIGHT = 240.0;
    static constexpr double SHARP_STRETCH_X = 1.1;
    static constexpr double SHARP_STRETCH_Y = 1.02;
    static constexpr double SETTLE_SECONDS = 0.2;

    AnimatedPiano();
    ~AnimatedPiano() override;

    // Once: builds the start song, its clock and timer, and loads its samples; onSamplesReady
    // runs when they are loaded (the title screen shows the piano then).
    void setup(std::function<void()> onSamplesReady);
    // Starts (true) or stops (false) the clock; nothing when unchanged.
    void setEnabled(bool flag);
    // The application went to the background on the title screen: stops, and nothing starts
    // the piano again.
    void stopForGood();
    [[nodiscard]] bool playerEnabled() const { return playerEnabled_; }
    [[nodiscard]] bool stoppedForGood() const { return stoppedForGood_; }

    // The highlight part of a key name, or null.
    [[nodiscard]] std::shared_ptr<platform::DisplayObject> highlight(std::string_view keyName) const;
    // The key a note lights: its type with "+" as "plus"; empty for a rest.
    [[nodiscard]] static std::string keyNameOf(const Note& note);

    std::shared_ptr<Song> song;
    std::optional<Instrument> instrument;
    std::unique_ptr<SongController> songController;
    std::shared_ptr<NativeAudioCache> nativeAudioCache;
    int millisecondsPerTick = 0;
    std::shared_ptr<platform::Timer> timer;
    bool isSet = false;

private:
    void _onTick();
    void _onNote(int trackIndex, const Note& note);
    void _light(const std::shared_ptr<platform::DisplayObject>& key, const Note& note) const;

    std::array<std::shared_ptr<platform::DisplayObject>, KEY_NAMES.size()> highlights_;
    std::optional<double> tickDueSeconds_;
    bool playerEnabled_ = false;
    bool stoppedForGood_ = false;
};

} // namespace keyrush
