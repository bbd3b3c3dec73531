#pragma once

#include "framework/display/ui/SolidRectangle.hpp"

namespace halcyon {

// The full-screen colour a fade switch passes through.
class TransitionCurtain : public SolidRectangle {
public:
    explicit TransitionCurtain(std::uint32_t rgb);
};

} // namespace halcyon
