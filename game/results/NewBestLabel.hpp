#pragma once

#include "platform/display/Clip.hpp"
#include "platform/display/TextLabel.hpp"

#include <memory>

namespace keyrush {

// The coral "NEW" badge that marks a new best score, centred on its position.
class NewBestLabel : public platform::Clip {
public:
    NewBestLabel();

    std::shared_ptr<platform::TextLabel> label;
};

} // namespace keyrush
