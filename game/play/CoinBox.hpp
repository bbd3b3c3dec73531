#pragma once

#include "platform/display/Container.hpp"
#include "platform/display/TextLabel.hpp"

#include <memory>

namespace keyrush {

// The coin counter of the bonus stage: "x" and the count up to 99, the count alone from 100.
class CoinBox : public platform::Container {
public:
    CoinBox();
    [[nodiscard]] double value() const { return value_; }
    void setValue(double value);

    std::shared_ptr<platform::TextLabel> label;

private:
    double value_ = 0.0;
};

} // namespace keyrush
