/*
 * Sets up one fluidsynth synthesizer with a soundfont and renders lists of notes with it. The
 * constructor leaves its first failure in error_, and render then returns no audio. render turns
 * notes into timed on and off changes, synthesizes the stretches between them, then trims and
 * fades the result. The synthesizer is shared by successive calls, so each one resets it first.
 */
#include "tools/SynthRenderer.hpp"

#include "platform/audio/AudioFormat.hpp"

#include <algorithm>
#include <cmath>

namespace keyrush::tools {

namespace {

constexpr int kRate = platform::AudioFormat::kSampleRate;
constexpr double kMaxTail = 4.0;    // seconds of release rendered after the last note off
constexpr float kSilence = 0.0005f; // about -66 dBFS: below this the tail is cut
constexpr double kEndFade = 0.015;  // seconds
// The most frames rendered at once, and the size of the left and right buffers.
constexpr int kChunk = 256;

void quiet(int, const char*, void*) {}

} // namespace

SynthRenderer::SynthRenderer(const std::filesystem::path& soundfont) {
    // fluidsynth's log functions are global, so this silences it for the whole process.
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
        fluid_set_log_function(level, &quiet, nullptr);
    }
    settings_.reset(new_fluid_settings());
    if (!settings_) {
        error_ = "fluidsynth: cannot create settings";
        return;
    }
    // Settings go in before new_fluid_synth, which reads them when it builds the synthesizer.
    fluid_settings_setnum(settings_.get(), "synth.sample-rate", kRate);
    fluid_settings_setint(settings_.get(), "synth.cpu-cores", 1);
    fluid_settings_setint(settings_.get(), "synth.chorus.active", 0);
    fluid_settings_setint(settings_.get(), "synth.reverb.active", 1);
    fluid_settings_setnum(settings_.get(), "synth.gain", 0.5);
    fluid_settings_setint(settings_.get(), "synth.polyphony", 128);
    synth_.reset(new_fluid_synth(settings_.get()));
    if (!synth_) {
        error_ = "fluidsynth: cannot create a synthesizer";
        return;
    }
    // A small, soft room: enough air around a sample without a wash that smears fast notes.
    fluid_synth_set_reverb_group_roomsize(synth_.get(), -1, 0.3);
    // Group -1 means all effects groups.
    fluid_synth_set_reverb_group_damp(synth_.get(), -1, 0.4);
    fluid_synth_set_reverb_group_width(synth_.get(), -1, 0.8);
    fluid_synth_set_reverb_group_level(synth_.get(), -1, 0.25);
    std::error_code ec;
    // Tested first so that a missing file gets its own message.
    if (!std::filesystem::is_regular_file(soundfont, ec)) {
        error_ = "no soundfont at " + soundfont.string();
        return;
    }
    soundfontId_ = fluid_synth_sfload(synth_.get(), soundfont.c_str(), 1);
    if (soundfontId_ == FLUID_FAILED) {
        error_ = "fluidsynth cannot load " + soundfont.string();
    }
}

std::vector<float> SynthRenderer::render(int bank, int program, const std::vector<NoteEvent>& notes) {
    std::vector<float> out;
    if (!error_.empty() || notes.empty()) {
        return out;
    }
    // Clears voices, controllers and reverb left by an earlier render. It also resets the
    // channels' programs, so the program is selected afterwards.
    fluid_synth_system_reset(synth_.get());
    // Channels count from 0, so 9 is MIDI channel 10, the General MIDI drum channel.
    const int channel = bank == 128 ? 9 : 0;
    fluid_synth_program_select(synth_.get(), channel, soundfontId_, static_cast<unsigned>(bank),
                               static_cast<unsigned>(program));

    // Note ons and offs in time order, on exact frames.
    struct Change {
        std::int64_t frame;
        bool on;
        int key;
        int velocity;
    };
    std::vector<Change> changes;
    for (const auto& note : notes) {
        const auto on = static_cast<std::int64_t>(std::llround(note.start * kRate));
        // At least one frame long, so a note's off always sorts after its own on.
        const auto off = on + std::max<std::int64_t>(1, std::llround(note.hold * kRate));
        changes.push_back({on, true, note.key, note.velocity});
        changes.push_back({off, false, note.key, 0});
    }
    // On the same frame offs come before ons. If a key is held from 0 to 0.5 s and struck again at
    // 0.5 s, both changes fall on frame 24000 at 48 kHz; the other order would release the new
    // note at once.
    std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
        return a.frame != b.frame ? a.frame < b.frame : (!a.on && b.on);
    });
    // The last change is a note off, as every on has a later off. One at 0.5 s puts the limit at
    // frame 216000, 4 s later.
    const std::int64_t end = changes.back().frame + static_cast<std::int64_t>(kMaxTail * kRate);

    std::vector<float> left(kChunk);
    std::vector<float> right(kChunk);
    std::size_t next = 0;
    std::int64_t frame = 0;
    std::int64_t lastLoud = 0;
    out.reserve(static_cast<std::size_t>(end) * 2);
    while (frame < end) {
        // Everything due by this frame is sent before more audio is made.
        while (next < changes.size() && changes[next].frame <= frame) {
            const Change& c = changes[next++];
            if (c.on) {
                fluid_synth_noteon(synth_.get(), channel, c.key, c.velocity);
            } else {
                fluid_synth_noteoff(synth_.get(), channel, c.key);
            }
        }
        // A chunk stops short at the next change so that it takes effect on its exact frame: at
        // frame 4608 with a change at 4700, 92 frames are rendered instead of 256. Changes already
        // due have been sent, so there is at least one frame to render.
        std::int64_t until = end;
        if (next < changes.size()) {
            until = std::min(until, changes[next].frame);
        }
        const int frames = static_cast<int>(std::min<std::int64_t>(kChunk, until - frame));
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        fluid_synth_write_float(synth_.get(), frames, left.data(), 0, 1, right.data(), 0, 1);
        for (int i = 0; i < frames; ++i) {
            out.push_back(left[static_cast<std::size_t>(i)]);
            out.push_back(right[static_cast<std::size_t>(i)]);
        }
        // Remembers the last frame where either channel was above the threshold. The early stop
        // below needs more than a quarter of a second since then, so a short dip does not end the
        // render.
        for (int i = 0; i < frames; ++i) {
            if (std::fabs(left[static_cast<std::size_t>(i)]) > kSilence ||
                std::fabs(right[static_cast<std::size_t>(i)]) > kSilence) {
                lastLoud = frame + i;
            }
        }
        frame += frames;
        // Once every note is off and even the room has gone quiet for a while, stop early.
        if (next == changes.size() && fluid_synth_get_active_voice_count(synth_.get()) == 0 &&
            frame - lastLoud > kRate / 4) {
            break;
        }
    }
    // Voices may still sound if the time limit ended the loop.
    fluid_synth_all_sounds_off(synth_.get(), -1);

    // Trim the tail where it falls below hearing, then fade the last few milliseconds.
    std::size_t last = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (std::fabs(out[i]) > kSilence) {
            // i counts single floats, so i / 2 is the frame, and one more makes last a count: a
            // loud out[9] is in frame 4 and gives 5.
            last = i / 2 + 1;
        }
    }
    const auto fade = static_cast<std::size_t>(kEndFade * kRate);
    // Keeps the fade's length after the last loud frame, 720 frames at 48 kHz, or less if the
    // audio ends sooner. Audio with nothing loud keeps at most that length.
    const std::size_t frames = std::min(out.size() / 2, last + fade);
    out.resize(frames * 2);
    const std::size_t fadeStart = frames > fade ? frames - fade : 0;
    for (std::size_t i = fadeStart; i < frames; ++i) {
        // The gain falls in a straight line from 1 to one step above 0. When the full fade length
        // fits after last, fadeStart equals last and no loud frame is touched.
        const float g = static_cast<float>(frames - i) / static_cast<float>(frames - fadeStart);
        out[i * 2] *= g;
        out[i * 2 + 1] *= g;
    }
    return out;
}

} // namespace keyrush::tools
