#pragma once

#include "platform/display/Clip.hpp"
#include "platform/display/TextLabel.hpp"

#include <memory>

namespace keyrush {

// The coral title plate of the results, centred on its position, with the text `songName`.
class SongNamePlate : public platform::Clip {
public:
    static constexpr double TEXT_WIDTH = 520.0;

    SongNamePlate();

    std::shared_ptr<platform::TextLabel> songName;
};

} // namespace keyrush
