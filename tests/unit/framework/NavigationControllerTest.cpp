/*
 * Drives screen switches on the full harness and checks which screen is current, what was cleaned
 * up and when onEnter runs. The fake screens write to a shared journal, so a test can tell
 * construction from entry and see how often each happened. An immediate switch does everything
 * inside the call. A fade spreads it over frames: a curtain on the stage closes, the screens are
 * swapped at half time, and the new one is entered when the curtain is gone.
 */
#include "framework/controllers/NavigationController.hpp"

#include "Harness.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/controllers/Updater.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/display/dialogs/Dialog.hpp"
#include "framework/display/ui/TransitionCurtain.hpp"
#include "framework/utils/ClassRegistry.hpp"

#include <vector>

namespace halcyon::fakes {

struct Journal {
    std::vector<std::string> lines;
};
// The journal is a function-local static that outlives a single test, so lines from one test would
// show up in the next without the clear in SetUp.
inline Journal& journal() {
    static Journal j;
    return j;
}

class MenuScreen : public Screen {
public:
    MenuScreen() { journal().lines.push_back("created"); }
    void onEnter() override { journal().lines.push_back("enter"); }
};
class PlayScreen : public Screen {
public:
    void onEnter() override { journal().lines.push_back("enter play"); }
};

} // namespace halcyon::fakes

// Registration is what lets ScreenClass::byName find this screen. MenuScreen has none and is
// reached through the template form of switchScreen.
HALCYON_REGISTER_CREATABLE_CLASS(halcyon::fakes::PlayScreen, halcyon::Screen, "test.screens::PlayScreen")

namespace halcyon {
namespace {

using fakes::journal;
using fakes::MenuScreen;
using fakes::PlayScreen;

class NavigationTest : public testing::Harness {
protected:
    void SetUp() override {
        Harness::SetUp();
        journal().lines.clear();
    }
};

TEST_F(NavigationTest, ImmediateSwitchReplacesTheScreenAndDropsTheOldClassesRegistrations) {
    auto& nav = NavigationController::getInstance();
    nav.switchScreen<MenuScreen>();
    auto first = nav.currentScreen();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parent(), game.get());
    EXPECT_EQ(journal().lines, (std::vector<std::string>{"created", "enter"}));
    // The target is the stage, which outlives the screen. The entry has to go because of its
    // owner, first, and so does the task added next.
    EventManager::getInstance().addEventListener(stage, Event::CLICK,
                                                 EventCallback::fromFunction([](Event&) {}), first);
    Updater::getInstance().addTask(TaskFunc::fromFunction([](const FrameEvent&) {}), first);

    // The test still holds first, so its parent and isActive can be read after the switch has
    // replaced it.
    nav.switchScreen<MenuScreen>(); // the same class: a fresh instance
    auto second = nav.currentScreen();
    EXPECT_NE(second, first);
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(second->parent(), game.get());
    EXPECT_EQ(game->numChildren(), 1);
    EXPECT_EQ(EventManager::getInstance().size(), 0U);
    EXPECT_EQ(Updater::getInstance().taskCount(), 0U);
    EXPECT_EQ(nav.previousScreenClass->type, std::type_index(typeid(MenuScreen)));
    EXPECT_FALSE(first->isActive);
}

TEST_F(NavigationTest, ScreensByRegisteredName) {
    // The class was registered with "::" before its last part, yet the dotted form finds it too.
    // An unknown name gives an empty optional, not an exception.
    auto cls = ScreenClass::byName("test.screens.PlayScreen");
    ASSERT_TRUE(cls.has_value());
    NavigationController::getInstance().switchScreen(*cls);
    EXPECT_EQ(typeid(*NavigationController::getInstance().currentScreen()), typeid(PlayScreen));
    EXPECT_FALSE(ScreenClass::byName("test.screens.Nothing").has_value());
}

TEST_F(NavigationTest, FadeCreatesTheNewScreenAtHalfTimeAndEntersItAtTheEnd) {
    auto& nav = NavigationController::getInstance();
    auto& ui = StageUIController::getInstance();
    nav.switchScreen<MenuScreen>();
    auto dialog = std::make_shared<Dialog>();
    ui.addComponent(dialog);
    journal().lines.clear();

    // A fade of 1 s lasts 60 frames. Frame 30 swaps the screens and removes the dialogs behind a
    // fully opaque curtain, and frame 60 enters the new screen and takes the curtain away. The
    // checks at frames 29 and 59 pin both moments to the exact frame.
    nav.switchScreen<PlayScreen>(NavigationController::TRANSITION_TYPE_FADE, 1.0, 0xFFFFFF);
    auto curtain = ui.findComponentByClass<TransitionCurtain>();
    ASSERT_TRUE(curtain);
    EXPECT_EQ(curtain->alpha(), 0.0);
    EXPECT_EQ(stage->getChildIndex(curtain), stage->numChildren() - 1); // on top of everything

    frames(29); // 0.483 s
    EXPECT_EQ(typeid(*nav.currentScreen()), typeid(MenuScreen));
    EXPECT_GT(curtain->alpha(), 0.9);
    EXPECT_TRUE(ui.findComponentByClass<Dialog>());

    frames(1); // 0.5 s: the swap, dialogs gone, curtain fully opaque
    EXPECT_EQ(typeid(*nav.currentScreen()), typeid(PlayScreen));
    EXPECT_DOUBLE_EQ(curtain->alpha(), 1.0);
    EXPECT_FALSE(ui.findComponentByClass<Dialog>());
    EXPECT_TRUE(journal().lines.empty()); // not entered yet

    frames(29); // 0.983 s
    EXPECT_TRUE(journal().lines.empty());
    EXPECT_TRUE(ui.findComponentByClass<TransitionCurtain>());

    frames(1); // 1 s
    EXPECT_EQ(journal().lines, std::vector<std::string>{"enter play"});
    EXPECT_FALSE(ui.findComponentByClass<TransitionCurtain>());
    EXPECT_EQ(curtain->parent(), nullptr);
}

TEST_F(NavigationTest, FadeAskedDuringAFadeTakesOverAndEntersItsScreenOnce) {
    auto& nav = NavigationController::getInstance();
    nav.switchScreen<PlayScreen>();
    journal().lines.clear();
    nav.switchScreen<MenuScreen>(NavigationController::TRANSITION_TYPE_FADE, 1.0);
    frames(15); // 0.25 s
    // The first fade would swap at 0.5 s and this one, begun at 0.25 s, swaps at 0.75 s and ends
    // at 1.25 s. The test runs to 1.75 s. MenuScreen's constructor writes "created", so a journal
    // holding one line proves that the replaced fade never built its screen.
    nav.switchScreen<PlayScreen>(NavigationController::TRANSITION_TYPE_FADE, 1.0);
    frames(90);                                                         // past both ends
    EXPECT_EQ(journal().lines, std::vector<std::string>{"enter play"}); // no menu screen was made
    EXPECT_EQ(typeid(*nav.currentScreen()), typeid(PlayScreen));
    EXPECT_EQ(game->numChildren(), 1);
    EXPECT_FALSE(StageUIController::getInstance().findComponentByClass<TransitionCurtain>());
}

TEST_F(NavigationTest, CurtainCoversTheWholeScreen) {
    ViewPort::getInstance().measureScreen(1080, 2340);
    NavigationController::getInstance().switchScreen<PlayScreen>(NavigationController::TRANSITION_TYPE_FADE,
                                                                 1.0, 0x102030);
    auto curtain = StageUIController::getInstance().findComponentByClass<TransitionCurtain>();
    ASSERT_TRUE(curtain);
    const auto bounds = curtain->boundsIn(stage.get());
    const auto& vp = ViewPort::getInstance();
    // The top edge lies above zero by the extra and offset heights, and the height is 1024 plus
    // the same sum, so the bottom edge stays at 1024 whatever the sum is.
    EXPECT_NEAR(bounds.y, -(vp.getExtraHeight() + vp.getOffsetHeight()), 1e-6);
    EXPECT_NEAR(bounds.height, 1024 + vp.getExtraHeight() + vp.getOffsetHeight(), 1e-6);
    EXPECT_NEAR(bounds.width, 768, 1e-6);
    EXPECT_EQ(curtain->color(), 0x102030U);
}

TEST_F(NavigationTest, UnknownTransitionFailsAfterTheOldScreenLeft) {
    auto& nav = NavigationController::getInstance();
    nav.switchScreen<MenuScreen>();
    auto old = nav.currentScreen();
    // Activated by hand so that the last check means something: isActive has to be turned off by
    // the failing switch. A caller that catches the error is left with a deactivated screen.
    old->activate();
    try {
        nav.switchScreen<PlayScreen>("slide");
        // FAIL() records the failure and returns from the test; it does not throw, so the handler
        // below cannot swallow it.
        FAIL() << "expected an error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "[NavigationController] Transition type not found!");
    }
    EXPECT_FALSE(old->isActive);
}

} // namespace
} // namespace halcyon
