#pragma once

#include <optional>
#include <string>

namespace keyrush::tools {

// An instrument sample's name: "l" + length class + "-" + sample number (two digits at
// least), where the number counts semitones from C of octave 1, so l4-36 is C4.
struct SampleName {
    int lengthClass = 8; // 16, 8, 4 or 2
    int number = 36;

    [[nodiscard]] static std::optional<SampleName> parse(const std::string& text);
    [[nodiscard]] std::string text() const;
    // C4 (number 36) is MIDI key 60.
    [[nodiscard]] int midiKey() const { return number + 24; }
    // How long the key is held before its natural release: the shorter classes serve
    // the quicker notes.
    [[nodiscard]] double holdSeconds() const;

    static constexpr int kHighestNumber = 103; // MIDI 127
};

} // namespace keyrush::tools
