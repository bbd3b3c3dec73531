#pragma once

#include "framework/display/Relayout.hpp"
#include "framework/display/ui/SolidRectangle.hpp"

namespace halcyon {

// The dimming layer under a dialog: the whole visible screen with a 5-unit margin.
class Shadow : public SolidRectangle, public Relayout {
public:
    static constexpr std::uint32_t COLOR = 0x1B1530;
    static constexpr double OPACITY = 0.62;

    Shadow();
    void relayout() override;
};

} // namespace halcyon
