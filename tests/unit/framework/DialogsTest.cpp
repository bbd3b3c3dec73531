/*
 * Plays the overlay dialogs the way a player does: a dialog goes to the StageUIController,
 * frames() runs its entry animation, and an InputRouter turns taps and keys into events on the
 * stage. The results are read from recorded sounds, callback logs and the number of overlays. A
 * dialog normally counts as two overlays, itself and its shadow, so 2 means one is open and 0
 * means both are gone. Input sent before the entry has finished is ignored, which is why most
 * tests run some frames before they tap.
 */
#include "Harness.hpp"
#include "framework/Core.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/display/dialogs/AlertDialog.hpp"
#include "framework/display/dialogs/BonusFeedbackWindow.hpp"
#include "framework/display/dialogs/InfoDialog.hpp"
#include "framework/display/dialogs/LoadingDialog.hpp"
#include "framework/display/dialogs/PauseDialog.hpp"
#include "framework/display/dialogs/TwoWayChoiceDialog.hpp"
#include "framework/display/ui/RoundButton.hpp"
#include "framework/tweens/Animations.hpp"
#include "platform/display/PictureLibrary.hpp"
#include "platform/input/InputRouter.hpp"
#include "platform/input/KeyCodes.hpp"

#include <vector>

namespace halcyon {
namespace {

// Keeps the paths in the order they were asked for and plays nothing.
struct RecordingSounds : SoundEffects {
    std::vector<std::string> played;
    void play(std::string_view path) override { played.emplace_back(path); }
};

class DialogsTest : public testing::Harness {
protected:
    // The base goes first because the router is built on its stage. The pictures come from the
    // source tree, so the working folder does not matter, and the fixture keeps its own pointer to
    // the sounds to read them afterwards.
    void SetUp() override {
        Harness::SetUp();
        platform::PictureLibrary::getInstance().setDirectory(std::string(KEYRUSH_SOURCE_DIR) +
                                                             "/assets/library");
        sounds = std::make_shared<RecordingSounds>();
        Core::getInstance().setSoundEffects(sounds);
        Core::getInstance().UI_SOUND_BUTTON = "assets/ui-sounds/button-click.mp3";
        router = std::make_unique<platform::InputRouter>(*stage);
    }
    void TearDown() override {
        // The router refers to the stage, so it has to go before the base takes the rest down.
        router.reset();
        Harness::TearDown();
    }
    // Taps the middle of an element (its stage bounds).
    void tap(const std::shared_ptr<platform::DisplayObject>& element) {
        // The router gets a point, not the element: bounds at x 100 with width 40 give x 120.
        // Whatever takes the mouse there gets the tap, so an overlay on top can catch it.
        const auto b = element->boundsIn(stage.get());
        const platform::Point p{b.x + b.width / 2, b.y + b.height / 2};
        router->mouseDown(p);
        router->mouseUp(p);
    }
    [[nodiscard]] std::size_t overlays() const {
        return StageUIController::getInstance().components().size();
    }

    std::shared_ptr<RecordingSounds> sounds;
    std::unique_ptr<platform::InputRouter> router;
};

// Capitals are applied to the whole message, markup included, so the font tag has to work in
// capitals as well. The shown text proves that it was still read as a tag.
TEST_F(DialogsTest, AlertShowsCapitalsKeepsTheSpanColourAndClosesOnOkOnlyAfterItsEntry) {
    auto alert = std::make_shared<AlertDialog>();
    // setup() hands back the dialog itself, so calls can be chained.
    EXPECT_EQ(alert->setup("Not Enough!", "Get <font color='#33cc99'>more</font> coins"), alert);
    EXPECT_EQ(alert->_txtTitle->shownText(), "NOT ENOUGH!");
    EXPECT_EQ(alert->_txtMessage->text(), "GET <FONT COLOR='#33CC99'>MORE</FONT> COINS");
    EXPECT_EQ(alert->_txtMessage->shownText(), "GET MORE COINS");
    EXPECT_EQ(alert->txtTitle->name(), "txtTitle");
    StageUIController::getInstance().addComponent(alert);
    EXPECT_EQ(overlays(), 2U);

    // A tap this early must neither close the dialog nor make a sound.
    frames(6); // halfway through the entry
    tap(alert->btnOK);
    EXPECT_EQ(overlays(), 2U);
    EXPECT_TRUE(sounds->played.empty());

    // 6 + 8 = 14 frames in all, enough for the entry to end, so the same tap now counts.
    frames(8);
    tap(alert->btnOK);
    EXPECT_EQ(overlays(), 0U);
    EXPECT_EQ(sounds->played, std::vector<std::string>{"assets/ui-sounds/button-click.mp3"});
    // Closing must also leave nothing registered in the EventManager.
    EXPECT_EQ(EventManager::getInstance().size(), 0U);
}

TEST_F(DialogsTest, TappingTheCardElsewhereKeepsTheAlert) {
    auto alert = std::make_shared<AlertDialog>();
    alert->setup("Title", "Message");
    StageUIController::getInstance().addComponent(alert);
    // The entry is over by now, so the dialog stays open because of where the tap lands and not
    // because it came too early.
    frames(15);
    tap(alert->txtTitle);
    EXPECT_EQ(overlays(), 2U);
}

TEST_F(DialogsTest, IconStartsLargeAndTransparentThenSettles) {
    auto alert = std::make_shared<AlertDialog>();
    auto icon = std::make_shared<AlertIcon>();
    EXPECT_EQ(icon->frame(), AlertIcon::TYPE_EXCLAMATION_MARK);
    // The type passed to setup() replaces the frame the icon started on. The alert is never given
    // to the StageUIController, yet the icon still settles, so its animation does not wait for the
    // dialog to be shown.
    alert->setup("Video", "Watch one", icon, AlertIcon::TYPE_VIDEO);
    EXPECT_EQ(alert->icon, icon);
    EXPECT_EQ(icon->frame(), AlertIcon::TYPE_VIDEO);
    EXPECT_EQ(icon->x(), 78.0);
    EXPECT_EQ(icon->y(), 278.0);
    EXPECT_EQ(icon->scaleX(), 2.0);
    EXPECT_EQ(icon->alpha(), 0.0);
    frames(20);
    EXPECT_NEAR(icon->scaleX(), 1.0, 1e-9);
    EXPECT_NEAR(icon->alpha(), 1.0, 1e-9);
}

// The expected text is the callback's name followed by the number of overlays it saw, or empty
// when no callback should run.
struct ChoiceCase {
    const char* name;
    bool tapYes;
    bool withNo;
    const char* expected;
};

class TwoWayChoiceTest : public DialogsTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(TwoWayChoiceTest, EachButtonRunsItsCallbackThenCloses) {
    const auto& c = GetParam();
    std::string log;
    auto dialog = std::make_shared<TwoWayChoiceDialog>();
    auto chained =
        dialog->setup("Sure?", "Really")
            ->setCallbacks([&] { log += "yes" + std::to_string(overlays()); },
                           c.withNo ? std::function<void()>([&] { log += "no" + std::to_string(overlays()); })
                                    : std::function<void()>());
    EXPECT_EQ(chained, dialog);
    StageUIController::getInstance().addComponent(dialog);
    frames(15);
    tap(c.tapYes ? dialog->btnYes : dialog->btnNo);
    EXPECT_EQ(log, c.expected); // "2": the callback ran while the dialog was still shown
    EXPECT_EQ(overlays(), 0U);
    // The click sounds once for each case, also when the button has no callback.
    EXPECT_EQ(sounds->played.size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoWayChoiceTest,
                         ::testing::Values(ChoiceCase{"Yes", true, true, "yes2"},
                                           ChoiceCase{"No", false, true, "no2"},
                                           ChoiceCase{"NoWithoutCallback", false, false, ""}),
                         [](const ::testing::TestParamInfo<ChoiceCase>& p) {
                             // GoogleTest uses this as the last part of the test's name, so it may
                             // hold only letters, digits and underscores and must differ from case
                             // to case.
                             return std::string(p.param.name);
                         });

// The second dialog is dropped without an error and the count stays 2. Passing true lets another
// one of the same class in: two dialogs with a shadow each make 4.
TEST_F(DialogsTest, SecondDialogOfAClassIsRefusedUnlessForced) {
    auto& ui = StageUIController::getInstance();
    ui.addComponent(std::make_shared<InfoDialog>());
    ui.addComponent(std::make_shared<InfoDialog>());
    EXPECT_EQ(overlays(), 2U);
    ui.addComponent(std::make_shared<InfoDialog>(), true);
    EXPECT_EQ(overlays(), 4U);
    auto info = ui.findComponentByClass<InfoDialog>();
    EXPECT_EQ(info->btnOKInfo->name(), "btnOKInfo");
    EXPECT_EQ(info->txtMessageInfo->name(), "txtMessageInfo");
}

TEST_F(DialogsTest, BonusFeedbackRunsItsAfterCloseAction) {
    auto window = std::make_shared<BonusFeedbackWindow>();
    int closed = 0;
    // Here the action runs after the window has left, so it sees 0 overlays, whereas the callbacks
    // of the two-way choice still see 2.
    window->onClosed = [&] {
        ++closed;
        EXPECT_EQ(overlays(), 0U);
    };
    window->setup("Free coins", "+50");
    StageUIController::getInstance().addComponent(window);
    frames(15);
    tap(window->btnOK);
    EXPECT_EQ(closed, 1);
    // The display names carry one more underscore than the members do.
    EXPECT_EQ(window->_txtTitle->name(), "__txtTitle");
    EXPECT_EQ(window->btnOK->name(), "_btnOK");
}

// Writes down which hook the dialog called, in order, so an extra call would show as well.
struct HookGame : Game {
    using Game::Game;
    std::vector<std::string> hooks;
    void onResume() override { hooks.push_back("resume"); }
    void onRestart() override { hooks.push_back("restart"); }
    void onBackButton() override { hooks.push_back("back"); }
};

TEST_F(DialogsTest, PauseDialogAsksTheGameOnceAndLooksPressed) {
    // The harness's game and the singletons go first, so that the HookGame starts on fresh
    // services and is the game the dialog asks.
    game.reset();
    SingletonRegistry::instance().resetAll();
    CoreContext context;
    // The new game shares the harness's stage, tweens and timers, so frames() and the router still
    // work for it.
    context.stage = stage;
    context.tweens = tweens;
    context.timers = timers;
    auto hookGame = std::make_shared<HookGame>(std::move(context));
    stage->addChild(hookGame);

    auto pause = std::make_shared<PauseDialog>();
    EXPECT_EQ(pause->btnResume->label->text(), "RESUME");
    EXPECT_EQ(pause->btnRestart->label->text(), "RESTART");
    EXPECT_EQ(pause->btnQuit->label->text(), "QUIT");
    // The label inside the button must not take the mouse itself, so a press on the text counts as
    // a press on the button.
    EXPECT_FALSE(pause->btnQuit->mouseChildren());
    StageUIController::getInstance().addComponent(pause);
    frames(15);
    const auto b = pause->btnRestart->boundsIn(stage.get());
    // Press and release are sent apart, to see the pressed picture, frame 2, in between.
    router->mouseDown({b.x + 20, b.y + 20});
    EXPECT_EQ(pause->btnRestart->frame(), 2);
    router->mouseUp({b.x + 20, b.y + 20});
    EXPECT_EQ(pause->btnRestart->frame(), 1);
    // The dialog is still open but has already passed on its one answer, so this tap must add no
    // hook.
    tap(pause->btnQuit); // one choice only
    EXPECT_EQ(hookGame->hooks, std::vector<std::string>{"restart"});
    EXPECT_EQ(overlays(), 2U); // the game decides what happens to the dialog
    // Nobody else closes it here, because this game's hooks only record.
    StageUIController::getInstance().removeComponent(pause);
    stage->removeChild(hookGame);
}

// Each pass puts listeners on the stage that stand for whatever lies under the dialog. They must
// stay silent through every key and press, including those the dialog itself has no use for.
TEST_F(DialogsTest, KeysAnswerTheDialogOnTopAndNothingBeneathHearsTheInput) {
    struct Case {
        const char* label;
        int key;
        const char* expected;
    };
    const Case cases[] = {
        {"Enter is YES", platform::KeyCodes::ENTER, "yes"},
        {"Space is YES", platform::KeyCodes::SPACE, "yes"},
        {"Escape is NO", platform::KeyCodes::ESCAPE, "no"},
        {"another key does nothing", 'D', ""},
    };
    for (const auto& c : cases) {
        std::string beneath;
        stage->addEventListener(platform::Event::KEY_DOWN,
                                platform::Listener(platform::ListenerToken{this, 1},
                                                   [&](platform::Event&) { beneath += "key "; }));
        stage->addEventListener(platform::Event::MOUSE_DOWN,
                                platform::Listener(platform::ListenerToken{this, 2},
                                                   [&](platform::Event&) { beneath += "press "; }));
        std::string log;
        auto dialog = std::make_shared<TwoWayChoiceDialog>();
        dialog->setup("Sure?", "Really")->setCallbacks([&] { log += "yes"; }, [&] { log += "no"; });
        StageUIController::getInstance().addComponent(dialog);
        // The same key that answers YES later. If it counted now, the log would hold one answer
        // too many.
        router->keyDown(platform::KeyCodes::ENTER); // still entering: no answer yet
        frames(15);
        tap(dialog->txtTitle);     // on the card
        router->mouseDown({5, 5}); // on the shadow
        router->mouseUp({5, 5});
        router->keyDown(c.key);
        router->keyUp(c.key);
        EXPECT_EQ(log, c.expected) << c.label;
        EXPECT_EQ(beneath, "") << c.label;
        // A key that gives no answer leaves the dialog and its shadow in place.
        EXPECT_EQ(overlays(), std::string(c.expected).empty() ? 2U : 0U) << c.label;
        // Clears the dialog that the last case leaves open, so it cannot swallow the key sent
        // after the loop.
        StageUIController::getInstance().removeAllDialogs();
        // The token names the listener to remove, since the functions themselves cannot be
        // compared; the empty one only fills the place. It has to go before the pass ends, because
        // it refers to a string local to this pass.
        stage->removeEventListener(
            platform::Event::KEY_DOWN,
            platform::Listener(platform::ListenerToken{this, 1}, [](platform::Event&) {}));
        stage->removeEventListener(
            platform::Event::MOUSE_DOWN,
            platform::Listener(platform::ListenerToken{this, 2}, [](platform::Event&) {}));
    }
    // With the dialog gone the stage hears again.
    int heard = 0;
    stage->addEventListener(
        platform::Event::KEY_DOWN,
        platform::Listener(platform::ListenerToken{this, 3}, [&](platform::Event&) { ++heard; }));
    router->keyDown(platform::KeyCodes::SPACE);
    EXPECT_EQ(heard, 1);
}

TEST_F(DialogsTest, LoadingDialogIsNotADialogAndSurvivesRemoveAllDialogs) {
    // Measured before the dialog is built, because the spinner's place depends on the extra
    // height: 470 less half of it.
    ViewPort::getInstance().measureScreen(1080, 1920);
    auto& ui = StageUIController::getInstance();
    auto loading = std::make_shared<LoadingDialog>();
    EXPECT_NEAR(loading->spinner->y(), 470 - ViewPort::getInstance().getExtraHeight() / 2, 1e-9);
    ui.addComponent(loading);
    ui.addComponent(std::make_shared<AlertDialog>());
    // One for the loading dialog, plus two for the alert and its shadow.
    EXPECT_EQ(overlays(), 3U); // the loading dialog brings no shadow of the overlay registry
    frames(3);
    // Three frames have moved the spinner's picture on to frame 4, in line with one step per frame
    // from frame 1.
    EXPECT_EQ(loading->spinner->frame(), 4);
    ui.removeAllDialogs();
    // The alert and its shadow are gone, and the loading dialog alone is left.
    EXPECT_EQ(overlays(), 1U);
    EXPECT_EQ(ui.findComponentByClass<LoadingDialog>(), loading);
}

TEST_F(DialogsTest, RoundButtonPressesAndPopsOn) {
    auto button = std::make_shared<RoundButton>();
    button->setup(RoundButton::ICON_PAUSE);
    EXPECT_EQ(button->icon->frame(), RoundButton::ICON_PAUSE);
    EXPECT_EQ(button->frame(), 1);
    // The scale the button goes back to on release and settles at after its pop. While pressed it
    // shows at 0.65 instead.
    button->targetScale = 0.9;
    button->setPressed(true);
    EXPECT_EQ(button->frame(), 2);
    EXPECT_EQ(button->scaleX(), 0.65);
    EXPECT_TRUE(button->isPressed);
    button->setPressed(false);
    EXPECT_EQ(button->scaleX(), 0.9);
    // The second argument turns the scaling off: the button becomes pressed but keeps its size. It
    // is left pressed, so that tweenOn() has something to clear.
    button->setPressed(true, false);
    EXPECT_EQ(button->scaleX(), 0.9);

    game->addChild(button);
    // tweenOn() pops only a hidden button, so it is hidden first.
    button->setVisible(false);
    button->tweenOn();
    EXPECT_TRUE(button->visible());
    EXPECT_FALSE(button->isPressed);
    EXPECT_EQ(button->frame(), 1);
    frames(30);
    EXPECT_NEAR(button->scaleX(), 0.9, 1e-9);
    // A scale the pop would move away from, towards 0.9. Finding it unchanged five frames later
    // shows that no animation was started.
    button->setScale(0.5);
    button->tweenOn(); // already shown: no pop, no scale change
    frames(5);
    EXPECT_EQ(button->scaleX(), 0.5);
}

} // namespace
} // namespace halcyon
