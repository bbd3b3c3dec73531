#pragma once

#include "platform/display/Bitmap.hpp"
#include "platform/display/Container.hpp"

#include <array>
#include <memory>

namespace keyrush {

// One digit of a score display, centred on its position.
class BitmapNumber : public platform::Container {
public:
    static constexpr double OFFSET_X = 44.0;
    static constexpr double OFFSET_Y = 66.0;

    BitmapNumber();
    // Shows the picture of a digit character; other characters show nothing.
    void display(char digit);
    [[nodiscard]] char shown() const { return shown_; }

private:
    std::array<std::shared_ptr<platform::Bitmap>, 10> digits_;
    char shown_ = '0';
};

} // namespace keyrush
