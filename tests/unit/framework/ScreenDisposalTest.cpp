// Run in the sanitizer build: a disposed screen must never be touched again.
#include "Harness.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/controllers/NavigationController.hpp"
#include "framework/controllers/Updater.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/tweens/SimpleTween.hpp"
#include "framework/utils/Countdown.hpp"
#include "platform/display/TextLabel.hpp"
#include "platform/input/InputRouter.hpp"

namespace halcyon {
namespace {

int& liveScreens() {
    static int count = 0;
    return count;
}

// A screen that leaves something of every kind behind when it goes.
class BusyScreen : public Screen {
public:
    BusyScreen() { ++liveScreens(); }
    ~BusyScreen() override {
        --liveScreens();
        touched = -1; // a use after this would read freed memory
    }

    void onEnter() override {
        auto self = std::static_pointer_cast<BusyScreen>(shared_from_this());
        label = std::make_shared<platform::TextLabel>();
        addChild(label);
        // Registry entries: a bound listener and a frame task owned by the screen.
        EventManager::getInstance().addEventListener(Core::getInstance().stage(), Event::MOUSE_DOWN,
                                                     EventCallback::bind(self, &BusyScreen::onPress), self);
        Updater::getInstance().addTask(TaskFunc::bind(self, &BusyScreen::onFrame), self);
        // Frame-stepped animation and a countdown, both on tasks owned by the current screen.
        pulse = std::make_unique<ScaleTo>(label, 2.0, 1.0, 2.0);
        pulse->start();
        countdown =
            std::make_unique<Countdown>(label, TimeSpan::fromSeconds(30), [raw = this] { raw->touched++; });
        countdown->start();
        // A running value animation whose end would touch the screen.
        platform::TweenOptions options;
        options.onComplete = [weak = std::weak_ptr<BusyScreen>(self)] {
            if (auto s = weak.lock()) {
                s->touched++;
            }
        };
        Animations::engine().to<platform::DisplayObject>(self, 2.0, {{Animations::alpha(), 0.5}}, options);
        // A pending delayed call for the screen.
        Core::getInstance().timers()->callLater(1000, self, [raw = this] { raw->touched++; });
    }

    void onPress(Event&) { touched++; }
    void onFrame(const FrameEvent&) { touched++; }

    int touched = 0;
    std::shared_ptr<platform::TextLabel> label;
    std::unique_ptr<ScaleTo> pulse;
    std::unique_ptr<Countdown> countdown;
};

class QuietScreen : public Screen {};

using ScreenDisposalTest = testing::Harness;

TEST_F(ScreenDisposalTest, DisposedScreenIsNeverTouchedAgain) {
    platform::InputRouter router(*stage);
    auto& nav = NavigationController::getInstance();
    nav.switchScreen<BusyScreen>();
    frames(3);
    std::weak_ptr<Screen> busy = nav.currentScreen();
    EXPECT_GT(std::static_pointer_cast<BusyScreen>(busy.lock())->touched, 0);

    nav.switchScreen<QuietScreen>(NavigationController::TRANSITION_TYPE_FADE, 0.5);
    frames(20); // past the swap: the busy screen is gone
    EXPECT_TRUE(busy.expired());
    EXPECT_EQ(liveScreens(), 0);
    EXPECT_EQ(Updater::getInstance().taskCount(), 0U);
    EXPECT_EQ(EventManager::getInstance().size(), 0U);

    router.mouseDown({100, 100});
    router.mouseUp({100, 100});
    frames(240); // the delayed call's time, the animation's end and more
    EXPECT_EQ(typeid(*nav.currentScreen()), typeid(QuietScreen));
}

TEST_F(ScreenDisposalTest, ScreenGoneBeforeItsTasksAreClearedIsSkipped) {
    // A screen dropped without a switch (as a crash-free shutdown would) leaves inert records.
    auto screen = std::make_shared<BusyScreen>();
    game->addChild(screen);
    screen->onEnter();
    frames(2);
    game->removeChild(screen);
    screen.reset();
    EXPECT_EQ(liveScreens(), 0);
    frames(120);
    EXPECT_GT(Updater::getInstance().taskCount(), 0U); // still registered, never run
}

} // namespace
} // namespace halcyon
