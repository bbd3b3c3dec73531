#pragma once

#include "game/display/ui/BitmapNumber.hpp"

#include "platform/display/Container.hpp"

#include <memory>
#include <string>
#include <vector>

namespace keyrush {

// A number drawn with digit pictures, centred, left- or right-aligned on its position. A jump
// of more than one pulses it.
class ScoreDisplay : public platform::Container {
public:
    static constexpr const char* ALIGN_CENTER = "alignCenter";
    static constexpr const char* ALIGN_LEFT = "alignLeft";
    static constexpr const char* ALIGN_RIGHT = "alignRight";

    explicit ScoreDisplay(int spacing = 70, std::string align = ALIGN_CENTER);

    [[nodiscard]] int score() const { return score_; }
    void setScore(int value);
    [[nodiscard]] const std::vector<std::shared_ptr<BitmapNumber>>& digits() const { return digits_; }
    [[nodiscard]] int pulses() const { return pulses_; }

private:
    void layout();
    void pulse();

    int score_ = 0;
    int spacing_;
    std::string align_;
    std::vector<std::shared_ptr<BitmapNumber>> digits_;
    int pulses_ = 0;
};

} // namespace keyrush
