#pragma once

#include "platform/display/Clip.hpp"
#include "platform/display/TextLabel.hpp"

#include <memory>
#include <string>

namespace keyrush {

// The coral title plate of the results, centred on its position, with the text `songName`.
class SongNamePlate : public platform::Clip {
public:
    // Between the two rivets of the plate's art (at 238 units either side of its centre).
    static constexpr double TEXT_WIDTH = 440.0;
    static constexpr double TEXT_SIZE = 34.0;
    static constexpr double MIN_TEXT_SIZE = 22.0;

    SongNamePlate();

    // Shows the title, smaller when it would not fit on the plate at the usual size, cut short
    // with an ellipsis when it does not fit even at the smallest.
    void setTitle(const std::string& title);

    std::shared_ptr<platform::TextLabel> songName;
};

} // namespace keyrush
