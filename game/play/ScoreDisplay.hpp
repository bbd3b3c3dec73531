#pragma once

#include "game/play/BitmapNumber.hpp"

#include "platform/display/Container.hpp"

#include <memory>
#include <string>
#include <vector>

namespace keyrush {

// A number drawn with digit pictures, centred, left- or right-aligned on its position. A jump
// of more than one pulses it. Digits are made up front and hidden when not needed, so a score
// that gains a digit during a game costs no allocation.
class ScoreDisplay : public platform::Container {
public:
    static constexpr std::size_t PREPARED_DIGITS = 6;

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
    std::vector<std::shared_ptr<BitmapNumber>> spareDigits_; // hidden children at x = 0
    int pulses_ = 0;
};

} // namespace keyrush
