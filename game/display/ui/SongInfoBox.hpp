#pragma once

#include "platform/display/Clip.hpp"
#include "platform/display/TextLabel.hpp"

#include <memory>

namespace keyrush {

// A labelled box of the song panel: look 1 the song, 2 the instrument, 3 the best score.
class SongInfoBox : public platform::Clip {
public:
    SongInfoBox();

    std::shared_ptr<platform::TextLabel> label;
};

} // namespace keyrush
