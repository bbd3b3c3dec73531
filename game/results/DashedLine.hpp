#pragma once

#include "platform/display/Clip.hpp"

namespace keyrush {

// A fine dashed rule across the results card, centred on its position.
class DashedLine : public platform::Clip {
public:
    DashedLine();
};

} // namespace keyrush
