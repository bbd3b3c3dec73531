#pragma once

#include "framework/controllers/Updater.hpp"
#include "platform/display/DisplayObject.hpp"

#include <memory>

namespace halcyon {

// A value animated a fixed step per frame on the frame tasks (so 0.15 s is 9 frames at 60
// a second, whatever the real time). Its task belongs to the screen current at creation,
// so it goes with that screen's tasks; it idles until start().
class SimpleTween {
public:
    SimpleTween(std::weak_ptr<platform::DisplayObject> target, double time, double initialValue,
                double targetValue, double delay = 0.0);
    virtual ~SimpleTween();
    SimpleTween(const SimpleTween&) = delete;
    SimpleTween& operator=(const SimpleTween&) = delete;

    void start();
    void stop();

    std::weak_ptr<platform::DisplayObject> target;
    double time;
    double initialValue;
    double targetValue;
    double delta;
    double accumulated = 0.0;
    double delay;
    bool isRunning = false;
    std::shared_ptr<TaskRecord> task;
    double FRAME_RATE; // 1 / Core.fps when made

protected:
    virtual void _modifyProps() {}
    virtual void _setFinalProps() {}

private:
    void onFrame();

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Scales the target uniformly.
class ScaleTo : public SimpleTween {
public:
    using SimpleTween::SimpleTween;

protected:
    void _modifyProps() override;
    void _setFinalProps() override;
};

} // namespace halcyon
