#pragma once

#include "platform/display/Clip.hpp"
#include "platform/display/TextLabel.hpp"

#include <memory>

namespace keyrush {

// A labelled box of the song panel: look 1 the song, 2 the instrument, 3 the best score.
class SongInfoBox : public platform::Clip {
public:
    static constexpr double TEXT_SIZE = 30.0;
    static constexpr double MIN_TEXT_SIZE = 21.0;
    static constexpr double TEXT_WIDTH = 420.0;
    static constexpr double BOX_WIDTH = 520.0; // the pill's drawn width

    SongInfoBox();

    std::shared_ptr<platform::TextLabel> label;
};

} // namespace keyrush
