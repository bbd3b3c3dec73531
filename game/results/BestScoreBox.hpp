#pragma once

#include "game/results/NewBestLabel.hpp"
#include "platform/display/Clip.hpp"
#include "platform/display/TextLabel.hpp"

#include <memory>

namespace keyrush {

// The best score of the song with its trophy, centred on its position, and the badge
// `newLabel` at its right end for a new best.
class BestScoreBox : public platform::Clip {
public:
    static constexpr double TEXT_WIDTH = 220.0;
    static constexpr double LABEL_X = 150.0;
    static constexpr double LABEL_Y = -34.0;

    BestScoreBox();

    std::shared_ptr<platform::TextLabel> bestScoreText;
    std::shared_ptr<NewBestLabel> newLabel;
};

} // namespace keyrush
