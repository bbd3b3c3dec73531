#pragma once

#include "platform/display/Bitmap.hpp"
#include "platform/display/Container.hpp"

#include <memory>

namespace keyrush {

struct TilePartData;

// The marker on a tile part whose notes sound when the part is reached: a black dot, a
// border ring and a white circle that bursts when the part is played.
class PulseCircle : public platform::Container {
public:
    static constexpr double OFFSET_ABOVE_PART = 11.0;

    PulseCircle();
    void reset();
    void pulse(bool tallScreen);

    TilePartData* owner = nullptr;
    bool isActive = false;
    bool isPulsing = false;
    double partY = 0.0;

private:
    std::shared_ptr<platform::Bitmap> dot_;
    std::shared_ptr<platform::Bitmap> ring_;
    std::shared_ptr<platform::Bitmap> white_;
};

} // namespace keyrush
