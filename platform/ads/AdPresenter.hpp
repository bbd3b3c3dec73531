#pragma once

#include "platform/ads/AdKind.hpp"

#include <functional>
#include <string>

namespace platform {

// Shows an ad full screen. `done` runs once, on the main thread, when the ad has gone:
// true when it was watched to its end, false when it was closed early.
class AdPresenter {
public:
    virtual ~AdPresenter() = default;
    virtual void present(const std::string& networkName, AdKind kind,
                         std::function<void(bool watchedToEnd)> done) = 0;
};

} // namespace platform
