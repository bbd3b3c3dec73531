#pragma once

#include "game/results/ResultStar.hpp"
#include "platform/display/Clip.hpp"

#include <array>
#include <memory>

namespace keyrush {

// The five stars of the results, star0 to star4, in a row centred on its position.
class ResultStarHud : public platform::Clip {
public:
    static constexpr int STARS = 5;
    static constexpr double SPACING = 104.0;

    ResultStarHud();

    [[nodiscard]] const std::shared_ptr<ResultStar>& star(int i) const {
        return stars_[static_cast<std::size_t>(i)];
    }

private:
    std::array<std::shared_ptr<ResultStar>, STARS> stars_;
};

} // namespace keyrush
