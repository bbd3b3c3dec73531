#pragma once

#include "game/results/ResultButton.hpp"
#include "platform/display/Clip.hpp"

#include <memory>

namespace keyrush {

// The button bar of the results, centred on its position: home, play again (the large one)
// and share.
class ResultButtonBar : public platform::Clip {
public:
    static constexpr double SIDE_BUTTON_X = 196.0;

    ResultButtonBar();

    std::shared_ptr<ResultButton> menuBtn;
    std::shared_ptr<ResultButton> playBtn;
    std::shared_ptr<ResultButton> shareBtn;
};

} // namespace keyrush
