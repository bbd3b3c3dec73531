#pragma once

#include "platform/display/Clip.hpp"

#include <string>

namespace keyrush {

// A round button of the results, centred on its position so a press shrinks it in place:
// a face and an icon. Its parts take no pointer input, so a tap targets the button.
class ResultButton : public platform::Clip {
public:
    ResultButton(const std::string& face, const std::string& icon);
};

} // namespace keyrush
