#pragma once

#include "platform/ads/AdPresenter.hpp"
#include "platform/display/Container.hpp"
#include "platform/display/Listener.hpp"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class Stage;
class TextLabel;
} // namespace platform

namespace halcyon {

// The desktop's stand-in for a network's full-screen ad: a short animated demo over the
// whole screen, a countdown and a close button. A rewarded video closed before its end
// counts as cancelled; an interstitial can be closed once its countdown has run.
class DemoAdPresenter final : public platform::AdPresenter {
public:
    static constexpr double VIDEO_SECONDS = 6.0;
    static constexpr double INTERSTITIAL_CLOSE_AFTER_SECONDS = 3.0;
    static constexpr double INTERSTITIAL_SECONDS = 8.0;

    // The ad's clock advances by `frameSeconds()` a stage frame, so it runs in real seconds at any
    // frame rate.
    DemoAdPresenter(std::shared_ptr<platform::Stage> stage, std::function<double()> frameSeconds);
    ~DemoAdPresenter() override;
    DemoAdPresenter(const DemoAdPresenter&) = delete;
    DemoAdPresenter& operator=(const DemoAdPresenter&) = delete;

    void present(const std::string& networkName, platform::AdKind kind,
                 std::function<void(bool watchedToEnd)> done) override;

    [[nodiscard]] bool isShowing() const { return static_cast<bool>(screen_); }
    // What the close button does (the tests and the keyboard's Escape use it too).
    void close();

private:
    class AdScreen;
    [[nodiscard]] platform::Listener frameListener();
    void takeDown();

    std::weak_ptr<platform::Stage> stage_;
    std::function<double()> frameSeconds_;
    std::shared_ptr<AdScreen> screen_;
};

} // namespace halcyon
