#pragma once

#include "game/results/StarSparkle.hpp"
#include "platform/display/Clip.hpp"

#include <memory>

namespace keyrush {

// One star of the results, centred on its position: look 1 unlit, look 2 lit, and the
// sparkle `bright` that plays once when it lights.
class ResultStar : public platform::Clip {
public:
    static constexpr int LOOK_UNLIT = 1;
    static constexpr int LOOK_LIT = 2;

    ResultStar();

    std::shared_ptr<StarSparkle> bright;
};

} // namespace keyrush
