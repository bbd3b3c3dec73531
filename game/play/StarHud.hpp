#pragma once

#include "platform/display/Clip.hpp"

#include <array>
#include <memory>

namespace keyrush {

// Five stars in a row, star0 to star4; look 1 unlit, look 2 lit.
class StarHud : public platform::Clip {
public:
    static constexpr int STARS = 5;
    static constexpr double STAR_SPACING = 74.0;
    static constexpr double STAR_SCALE_UP = 1.3;
    static constexpr double STAR_SCALE_DOWN = 1.0;

    StarHud();
    [[nodiscard]] int value() const { return value_; }
    void setValue(int value);
    [[nodiscard]] const std::shared_ptr<platform::Clip>& star(int i) const {
        return stars_[static_cast<std::size_t>(i)];
    }

private:
    std::array<std::shared_ptr<platform::Clip>, STARS> stars_;
    int value_ = 0;
};

} // namespace keyrush
