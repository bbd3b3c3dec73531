#pragma once

#include "platform/display/Clip.hpp"

namespace keyrush {

// One small picture per instrument (looks numbered by the instrument's configured icon),
// centred on its position.
class InstrumentIcon : public platform::Clip {
public:
    static constexpr int PIANO = 1;
    static constexpr int MUSIC_BOX = 2;
    static constexpr int GUITAR = 3;
    static constexpr int MARIMBA = 4;
    static constexpr int HARP = 5;
    static constexpr int LOOKS = 5;

    InstrumentIcon();
};

} // namespace keyrush
