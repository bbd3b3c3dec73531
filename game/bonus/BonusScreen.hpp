#pragma once

#include "game/bonus/BonusEnvironment.hpp"
#include "game/bonus/WheelOption.hpp"
#include "game/menus/UIBaseScreen.hpp"

#include <memory>
#include <string>

namespace halcyon {
class Countdown;
}
namespace platform {
class Bitmap;
class Container;
class Random;
class TextLabel;
} // namespace platform

namespace keyrush {

class BonusInfoBox;
class BonusWheel;

// The bonus wheel screen: one spin against the trusted date, its prize paid half a second before
// the disc stops, and an extra spin offered by a rewarded video once the prize is paid.
class BonusScreen : public UIBaseScreen {
public:
    enum class State { Loading, Ready, Waiting, NoConnection, Spinning, Paid };

    static constexpr double DIMMED_ALPHA = 0.4;
    static constexpr double NO_CONNECTION_ALPHA = 0.8;
    static constexpr double INFO_SLIDE = 500.0;
    static constexpr double INFO_SLIDE_TIME = 0.3;
    static constexpr double EXTRA_FADE_TIME = 0.3;
    static constexpr double EXTRA_PULSE = 0.1;
    static constexpr double EXTRA_PULSE_TIME = 0.3;
    static constexpr double EXTRA_TURN_TIME = 0.3;
    static constexpr double SONG_MESSAGE_SIZE_OFFSET = -5.0;
    static constexpr const char* LOADING = "LOADING...";
    static constexpr const char* NO_CONNECTION = "NO CONNECTION!";
    static constexpr const char* HOW_TO = "TAP THE WHEEL\nTO WIN A PRIZE!";
    static constexpr const char* WHEEL_NOTIFICATION = "Your wheel bonus is ready! Come get it!";

    // Uses the application object's environment (a quiet stand-in when it has none).
    BonusScreen();
    explicit BonusScreen(BonusEnvironment& environment);
    ~BonusScreen() override;

    void onEnter() override;
    void onButtonSelect(const Element& element) override;
    [[nodiscard]] bool canRelayout() const override { return true; }
    // The wheel moves to the middle of what the new window shows; the info box keeps its place.
    void relayout() override;

    // Loading: asks for the trusted date (on entry, and when a countdown ends).
    void setup();
    void onDateGot();
    void onDateError();
    // The wheel's prize is due.
    void onWheelSpin();
    // The extra-spin video closed without paying.
    void hideExtraSpinButton();

    [[nodiscard]] State state() const { return state_; }

    std::shared_ptr<BonusInfoBox> infoBox;
    std::shared_ptr<BonusWheel> wheel;
    std::shared_ptr<platform::Container> extraSpinButton;
    std::shared_ptr<halcyon::Countdown> countdown;
    bool canSpin = false;
    int randOption = -1;

private:
    void build();
    void layout();
    void placeWheel();
    void spin();
    void offerExtraSpin();
    void showExtraSpinButton();
    void stopCountdown();
    void onCountdownEnd();
    void showNoConnection();
    // Pays the option; returns the info box's message.
    std::string pay(const WheelOption& option, double& sizeOffset);
    static void play(const char* sound);

    BonusEnvironment* env_ = nullptr;
    std::unique_ptr<BonusEnvironment> ownEnvironment_;
    State state_ = State::Loading;
    double infoBoxY_ = 0.0;
};

} // namespace keyrush
