/*
 * Builds the tween engine and timer scheduler on top of the application runner, applies the
 * command-line switches, and packs it all into a CoreContext. The runner is held by reference and
 * its frame loop is passed on as a raw pointer, so it must outlive both the bridge and any context
 * made from it.
 */
#include "framework/natives/RunnerBridge.hpp"

#include "platform/app/AppRunner.hpp"
#include "platform/device/DeviceInfo.hpp"
#include "platform/device/KeepAwake.hpp"
#include "platform/time/TimerScheduler.hpp"
#include "platform/tween/TweenEngine.hpp"

#include <csignal>
#include <map>

namespace halcyon {

RunnerBridge::RunnerBridge(platform::AppRunner& runner)
    : runner_(runner)
    , tweens_(std::make_shared<platform::TweenEngine>())
    , timers_(std::make_shared<platform::TimerScheduler>(runner.clock())) {
    timers_->install(runner.frameLoop());
    tweens_->install(runner.frameLoop());
    std::map<std::string, std::string> given;
    // Collapses repeated switches before they are applied: A=1 followed by A=2 reaches apply as
    // the single entry A=2.
    for (const auto& [name, value] : runner.options().switches) {
        given[name] = value; // the last value given wins
    }
    switchProblems_ = switches_.apply(given);
    // Zero or a negative value leaves the switch off. Otherwise the process ends at exactly that
    // frame with SIGKILL, which cannot be caught, so no destructor or exit handler runs.
    if (const int frame = switches_.values().KILL_AT_FRAME; frame > 0) {
        runner.frameLoop().add(platform::FramePhase::Render, [&runner, frame](double) {
            if (runner.frame() == static_cast<std::uint64_t>(frame)) {
                ::raise(SIGKILL);
            }
        });
    }
}

CoreContext RunnerBridge::coreContext() const {
    CoreContext context;
    context.stage = runner_.stagePtr();
    context.tweens = tweens_;
    context.timers = timers_;
    context.frameLoop = &runner_.frameLoop();
    context.osDescription = platform::DeviceInfo::osDescription();
    context.runtimeVersion = platform::DeviceInfo::runtimeVersion();
    const auto size =
        platform::DeviceInfo::screenPixelSize({runner_.stage().pixelWidth(), runner_.stage().pixelHeight()});
    context.screenWidth = size.width;
    context.screenHeight = size.height;
    context.frameRate = runner_.options().fps;
    const bool headless = runner_.options().headless;
    // Captures the flag by value, so the callback stays valid after the bridge is gone.
    context.keepAwake = [headless] {
        if (!headless) {
            platform::KeepAwake::set(true);
        }
    };
    // Touches already arrive as separate points (the input router has no gestures).
    context.useTouchPoints = [] {
    };
    // The stage is aligned to the bottom by its own design-space transform.
    context.alignStageToBottom = [] {
    };
    return context;
}

} // namespace halcyon
