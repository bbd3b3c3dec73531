#pragma once

#include "tools/NoteEvent.hpp"

#include <fluidsynth.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace keyrush::tools {

// Plays notes of one General MIDI program on fluidsynth and returns the audio
// (interleaved stereo at 48 kHz): the notes, then their natural release, cut where it
// has died away, with a short fade at the end.
class SynthRenderer {
public:
    // Check error() afterwards: empty when the soundfont loaded.
    explicit SynthRenderer(const std::filesystem::path& soundfont);
    [[nodiscard]] const std::string& error() const { return error_; }

    // bank 128 is the percussion kit. Rendering is deterministic for the same notes.
    [[nodiscard]] std::vector<float> render(int bank, int program, const std::vector<NoteEvent>& notes);

private:
    struct SettingsDeleter {
        void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
    };
    struct SynthDeleter {
        void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
    };

    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings_;
    std::unique_ptr<fluid_synth_t, SynthDeleter> synth_;
    int soundfontId_ = -1;
    std::string error_;
};

} // namespace keyrush::tools
