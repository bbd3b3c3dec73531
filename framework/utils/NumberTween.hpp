#pragma once

#include "framework/controllers/Updater.hpp"
#include "framework/utils/Object.hpp"
#include "framework/utils/TextTarget.hpp"

#include <functional>
#include <memory>
#include <string>

namespace halcyon {

// Counts a number shown in a label up or down, a fixed step per frame (60 a second).
// Create with std::make_shared: the frame task is owned by the tween itself.
class NumberTween : public Object {
public:
    static constexpr double tweenLimit = 100000;

    NumberTween(TextTarget target, double from, double to, double minDuration = 0.2,
                double maxDuration = 1.0);

    void setSoundEffect(std::string effectURL, double effectInterval = 0.1);
    void setCallbacks(std::function<void()> onComplete);
    void start();

    [[nodiscard]] double current() const { return current_; }
    [[nodiscard]] double step() const { return step_; }
    [[nodiscard]] double duration() const { return duration_; }
    [[nodiscard]] bool finished() const { return finished_; }

private:
    void onFrame(const FrameEvent& event);
    void finish();

    TextTarget target_;
    double from_;
    double to_;
    double minDuration_;
    double maxDuration_;
    std::function<void()> onComplete_;
    std::string effectURL_;
    double effectInterval_ = 0.1;

    double current_ = 0.0;
    double duration_ = 0.0;
    double effectCounter_ = 0.0;
    double step_ = 0.0;
    bool finished_ = false;
    TaskFunc task_;
};

} // namespace halcyon
