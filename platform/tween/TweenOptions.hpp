#pragma once

#include "platform/tween/Ease.hpp"
#include "platform/tween/TweenAction.hpp"

namespace platform {

// How one animation step runs. Durations and delays are in seconds.
struct TweenOptions {
    static constexpr int kForever = -1;

    double delay = 0.0;
    Ease ease = Ease::Linear;
    int repeat = 0;    // extra runs after the first; kForever never ends
    bool yoyo = false; // every other run plays backwards
    TweenAction onStart;
    TweenAction onUpdate;
    TweenAction onComplete;
};

} // namespace platform
