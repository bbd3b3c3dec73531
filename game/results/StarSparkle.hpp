#pragma once

#include "platform/display/Clip.hpp"
#include "platform/display/Container.hpp"

#include <memory>

namespace keyrush {

// The burst of light behind a star that has just lit: it grows, turns and fades over its
// looks, once, then hides itself.
class StarSparkle : public platform::Clip {
public:
    static constexpr int FRAMES = 24;

    StarSparkle();

    // Shows the first look and plays to the last.
    void playOnce();

protected:
    void onFrame(int frame) override;

private:
    // The light turns about its centre, so it sits in a holder of its own.
    std::shared_ptr<platform::Container> light_;
};

} // namespace keyrush
