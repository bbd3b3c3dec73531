#pragma once

#include <memory>

namespace keyrush {

class PulseCircle;

// One half-row part of a tile: how far the fill has entered it and its marker.
struct TilePartData {
    double highlight = 0.0;
    std::shared_ptr<PulseCircle> circle;
    double y = 0.0;
    double index = 0.0;

    void init() { highlight = 0.0; }
};

} // namespace keyrush
