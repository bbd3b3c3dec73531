#pragma once

#include "framework/display/Relayout.hpp"
#include "framework/display/ui/SolidRectangle.hpp"

namespace halcyon {

// The full-screen colour a fade switch passes through.
class TransitionCurtain : public SolidRectangle, public Relayout {
public:
    explicit TransitionCurtain(std::uint32_t rgb);
    void relayout() override;
};

} // namespace halcyon
