#pragma once

#include "platform/display/Bitmap.hpp"
#include "platform/display/Container.hpp"

#include <memory>
#include <string>

namespace keyrush {

// One half-row picture of a tile part: 192 wide from x = -96, stretched to the part's height
// with its bottom at the part's position (y = 0 of this container).
class TileBody : public platform::Container {
public:
    explicit TileBody(const std::string& linkageName);
    // Height of the stretched picture and how far its top is raised beyond it.
    void setBodyHeight(double height, double raise = 0.0);

private:
    std::shared_ptr<platform::Bitmap> picture_;
};

} // namespace keyrush
