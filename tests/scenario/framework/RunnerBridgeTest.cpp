// The framework started on the real application runner, headless.
#include "framework/natives/RunnerBridge.hpp"

#include "framework/controllers/NavigationController.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/controllers/Updater.hpp"
#include "framework/display/dialogs/AlertDialog.hpp"
#include "framework/templates/Game.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "platform/app/AppRunner.hpp"

#include <gtest/gtest.h>

namespace halcyon {
namespace {

// Runs the framework for 30 headless frames and checks that frame tasks, a screen switch, a dialog
// and the debug switches all work through the bridge. The screen registers a counting task when it
// is entered, and the runner's frames then drive both that counter and the dialog's animation.
// Everything has to be set up before run(), which returns once the frames are used up.
class CountingScreen : public Screen {
public:
    void onEnter() override {
        // shared_from_this() needs an existing shared owner, so this can't move to the
        // constructor.
        auto self = std::static_pointer_cast<CountingScreen>(shared_from_this());
        Updater::getInstance().addTask(TaskFunc::bind(self, &CountingScreen::tick), self);
    }
    void tick(const FrameEvent&) { ++ticks; }
    int ticks = 0;
};

TEST(RunnerBridgeTest, FrameTasksDialogsAndSwitchesRunOnTheHeadlessRunner) {
    SingletonRegistry::instance().resetAll();
    // One real switch and one unknown name, to see the first applied and the second reported.
    auto options = platform::AppOptions::parse(
        std::vector<std::string>{"--headless", "--install-dir", KEYRUSH_SOURCE_DIR, "--frames", "30",
                                 "--switch", "SHOULD_AUTO_PLAY_GAME=true", "--switch", "BOGUS=1"});
    platform::AppRunner runner(options);
    RunnerBridge bridge(runner);
    {
        // The inner block releases the game, screen and alert before the singletons are reset and
        // the bridge and runner are destroyed.
        auto game = std::make_shared<Game>(bridge.coreContext());
        runner.stage().addChild(game);
        EXPECT_EQ(Core::getInstance().getPlatform(),
                  Core::PLATFORM_DESKTOP); // this machine is a Linux desktop
        NavigationController::getInstance().switchScreen<CountingScreen>();
        auto screen =
            std::static_pointer_cast<CountingScreen>(NavigationController::getInstance().currentScreen());
        auto alert = std::make_shared<AlertDialog>();
        alert->setup("Hello", "World");
        StageUIController::getInstance().addComponent(alert);

        EXPECT_EQ(runner.run(), 0);
        // Exact, since the task was added before run(): a skipped or doubled frame would show.
        EXPECT_EQ(screen->ticks, 30);
        EXPECT_TRUE(alert->isActive); // its entry animation ran on the runner's clock
        // Chosen at compile time, but both branches must still compile because this isn't a
        // template.
        if constexpr (DebugSwitches::settable) {
            EXPECT_TRUE(bridge.debugSwitches().values().SHOULD_AUTO_PLAY_GAME);
            EXPECT_NE(bridge.switchProblems().find("BOGUS"), std::string::npos);
        } else {
            EXPECT_FALSE(bridge.debugSwitches().values().SHOULD_AUTO_PLAY_GAME);
        }
        // Drops the stage's hold on the game, which would otherwise outlast the block.
        runner.stage().removeChild(game);
    }
    SingletonRegistry::instance().resetAll();
}

} // namespace
} // namespace halcyon
