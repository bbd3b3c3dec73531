#pragma once

#include "framework/controllers/Updater.hpp"
#include "framework/utils/TextTarget.hpp"
#include "framework/utils/TimeSpan.hpp"

#include <functional>
#include <memory>

namespace halcyon {

// Shows a shrinking time as HH:MM:SS, counting frames (1000 / fps ms each), on a frame task
// that belongs to the screen current at start.
class Countdown {
public:
    Countdown(TextTarget textField, TimeSpan timeSpan, std::function<void()> onComplete = {});
    ~Countdown();
    Countdown(const Countdown&) = delete;
    Countdown& operator=(const Countdown&) = delete;

    void start();
    void stop();

    [[nodiscard]] bool running() const { return running_; }
    [[nodiscard]] const TimeSpan& timeSpan() const { return timeSpan_; }

private:
    void onFrame();
    [[nodiscard]] std::string text() const;

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // first: the task is guarded by it
    TextTarget textField_;
    TimeSpan timeSpan_;
    std::function<void()> onComplete_;
    bool running_ = false;
    TaskFunc task_;
    ObjectRef owner_;
};

} // namespace halcyon
