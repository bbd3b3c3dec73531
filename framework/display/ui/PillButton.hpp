#pragma once

#include "platform/display/Clip.hpp"
#include "platform/display/TextLabel.hpp"

#include <memory>
#include <string>

namespace halcyon {

// The framework's dialog button: a pill with a label; look 1 normal, 2 pressed. Its parts
// take no pointer input, so a tap anywhere on it targets the button itself.
class PillButton : public platform::Clip {
public:
    static constexpr double WIDTH = 300.0;
    static constexpr double HEIGHT = 96.0;

    enum class Style { Primary, Secondary };

    explicit PillButton(const std::string& text = "", Style style = Style::Primary, double width = WIDTH);

    std::shared_ptr<platform::TextLabel> label;
};

} // namespace halcyon
