#pragma once

#include "framework/Core.hpp"
#include "framework/DebugSwitches.hpp"

#include <memory>

namespace platform {
class AppRunner;
class TweenEngine;
class TimerScheduler;
} // namespace platform

namespace halcyon {

// What the framework needs from the application runner, made once at start-up: the value
// animations and timers installed in the runner's frame loop, the device's description,
// keep-awake, and the debug switches given on the command line (development builds).
class RunnerBridge {
public:
    explicit RunnerBridge(platform::AppRunner& runner);

    // The start-up context for the Game constructor.
    [[nodiscard]] CoreContext coreContext() const;
    [[nodiscard]] const DebugSwitches& debugSwitches() const { return switches_; }
    // Problems with --switch values (unknown names, unreadable values), one per line.
    [[nodiscard]] const std::string& switchProblems() const { return switchProblems_; }
    [[nodiscard]] const std::shared_ptr<platform::TweenEngine>& tweens() const { return tweens_; }
    [[nodiscard]] const std::shared_ptr<platform::TimerScheduler>& timers() const { return timers_; }

private:
    platform::AppRunner& runner_;
    std::shared_ptr<platform::TweenEngine> tweens_;
    std::shared_ptr<platform::TimerScheduler> timers_;
    DebugSwitches switches_;
    std::string switchProblems_;
};

} // namespace halcyon
