/*
 * Adds and removes overlays, dialogs and backgrounds through the one StageUIController and checks
 * both its component list and the order of children on the stage. The component list is kept in
 * order of adding, with a dialog's shadow directly before the dialog. Presence is judged by class,
 * derived classes included, and removal also clears listeners, tasks and animations. The harness
 * supplies the stage, the game and the frames that run the entry animation.
 */
#include "framework/controllers/StageUIController.hpp"

#include "Harness.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/controllers/Updater.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/display/dialogs/Dialog.hpp"
#include "framework/display/dialogs/Shadow.hpp"
#include "framework/tweens/Animations.hpp"

namespace halcyon::fakes {
// These classes are empty because only their type matters: the controller compares classes, and
// SimpleTopBar is there to show that a derived class counts as its base.
class TopBar : public platform::Container {};
class SimpleTopBar : public TopBar {};
class BottomBar : public platform::Container {};
class NoticeDialog : public Dialog {};
class QuestionDialog : public Dialog {};
class Backdrop : public platform::Container {};
class OtherBackdrop : public platform::Container {};
} // namespace halcyon::fakes

namespace halcyon {
namespace {

using namespace fakes;
using testing::Harness;

TEST_F(Harness, OverlayOfAPresentClassIsRefusedUnlessForced) {
    auto& ui = StageUIController::getInstance();
    auto bar = std::make_shared<SimpleTopBar>();
    ui.addComponent(bar);
    // The refusal is silent: no exception, and the component list keeps its one entry.
    ui.addComponent(std::make_shared<SimpleTopBar>());
    EXPECT_EQ(ui.components().size(), 1U);
    // A TopBar is refused too: a class derived from it is present.
    ui.addComponent(std::make_shared<TopBar>());
    EXPECT_EQ(ui.components().size(), 1U);

    auto second = std::make_shared<SimpleTopBar>();
    // Forcing puts a second bar of the same class on top of the stage, yet lookups by class still
    // return the first one added.
    ui.addComponent(second, true);
    ASSERT_EQ(ui.components().size(), 2U);
    EXPECT_EQ(ui.findComponentByClass<SimpleTopBar>(), bar);
    EXPECT_EQ(ui.findComponentByClass<TopBar>(), bar); // derived classes count
    EXPECT_EQ(stage->getChildAt(stage->numChildren() - 1), second);
    EXPECT_EQ(ui.findComponentByClass<BottomBar>(), nullptr);
}

TEST_F(Harness, ADialogComesWithItsShadowBelowAndLeavesWithIt) {
    auto& ui = StageUIController::getInstance();
    auto dialog = std::make_shared<NoticeDialog>();
    ui.addComponent(dialog);
    ASSERT_EQ(ui.components().size(), 2U);
    EXPECT_EQ(ui.components()[0], dialog->shadow);
    EXPECT_EQ(ui.components()[1], dialog);
    EXPECT_EQ(stage->getChildIndex(dialog->shadow) + 1, stage->getChildIndex(dialog));
    // Only the dialog is named, but its shadow must go as well. The dialog keeps its pointer to
    // the shadow, so the parent can still be checked afterwards.
    ui.removeComponent(dialog);
    EXPECT_TRUE(ui.components().empty());
    EXPECT_EQ(dialog->parent(), nullptr);
    EXPECT_EQ(dialog->shadow->parent(), nullptr);
}

TEST_F(Harness, RemoveAllDialogsKeepsTheBars) {
    auto& ui = StageUIController::getInstance();
    auto top = std::make_shared<TopBar>();
    auto bottom = std::make_shared<BottomBar>();
    ui.addComponent(top);
    ui.addComponent(std::make_shared<NoticeDialog>());
    ui.addComponent(bottom);
    ui.addComponent(std::make_shared<QuestionDialog>());
    // Two bars and two dialogs with a shadow each make six, so the refusal of a class already
    // present does not stop the second shadow.
    EXPECT_EQ(ui.components().size(), 6U);
    ui.removeAllDialogs();
    ASSERT_EQ(ui.components().size(), 2U);
    EXPECT_EQ(ui.components()[0], top);
    EXPECT_EQ(ui.components()[1], bottom);
    EXPECT_EQ(ui.findComponentByClass<Shadow>(), nullptr);
}

TEST_F(Harness, RemovingAComponentDropsItsClassRegistrationsAndAnimations) {
    auto& ui = StageUIController::getInstance();
    auto bar = std::make_shared<TopBar>();
    auto stray = std::make_shared<TopBar>(); // never added: only steps 1 and 2 apply to it
    ui.addComponent(bar);
    // The listener belongs to the stray bar and the task to the one on stage, so that removing
    // either shows whether matching goes by class or by object.
    EventManager::getInstance().addEventListener(stage, Event::CLICK,
                                                 EventCallback::fromFunction([](Event&) {}), stray);
    Updater::getInstance().addTask(TaskFunc::fromFunction([](const FrameEvent&) {}), bar);
    Animations::engine().to<platform::DisplayObject>(bar, 1.0, {{Animations::alpha(), 0.0}});
    // Listeners and tasks are dropped by class, so both vanish although this bar was never added.
    // The component entry and the animation belong to one object, so those of the other bar stay.
    ui.removeComponent(stray);
    EXPECT_EQ(EventManager::getInstance().size(), 0U); // every TopBar's registrations
    EXPECT_EQ(Updater::getInstance().taskCount(), 0U);
    EXPECT_EQ(ui.components().size(), 1U);
    EXPECT_TRUE(Animations::engine().isTweening(bar));
    ui.removeComponentByClass<TopBar>();
    EXPECT_FALSE(Animations::engine().isTweening(bar));
    EXPECT_TRUE(ui.components().empty());
}

TEST_F(Harness, BackgroundOfTheSameClassKeepsTheOldOneAndItsAnimations) {
    auto& ui = StageUIController::getInstance();
    auto first = std::make_shared<Backdrop>();
    ui.addBackground(first);
    // The background goes below everything, which moves the game to index 1.
    EXPECT_EQ(stage->getChildAt(0), first);
    EXPECT_EQ(stage->getChildIndex(game), 1);
    Animations::engine().to<platform::DisplayObject>(first, 1.0, {{Animations::x(), 100.0}});
    // A new background of the same class is discarded, and the running animation of the old one
    // goes on undisturbed.
    ui.addBackground(std::make_shared<Backdrop>());
    EXPECT_EQ(ui.getBackground(), first);
    EXPECT_TRUE(Animations::engine().isTweening(first));

    auto other = std::make_shared<OtherBackdrop>();
    // A different class does replace it: the old background leaves the stage and its animation is
    // stopped.
    ui.addBackground(other);
    EXPECT_EQ(ui.getBackground(), other);
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_FALSE(Animations::engine().isTweening(first));
    EXPECT_EQ(*ui.getBackgroundClass(), std::type_index(typeid(OtherBackdrop)));
    ui.removeBackground();
    EXPECT_FALSE(ui.getBackgroundClass().has_value());
    ui.removeBackground(); // nothing there: harmless
}

TEST_F(Harness, DialogEntersFromBelowAndActivatesWhenTheEntryEnds) {
    auto& ui = StageUIController::getInstance();
    // The screen must be measured before the dialog is built, since its position depends on the
    // extra height. For 1080 x 1920 that is 341.33, so the dialog rests at about -227.56 and
    // starts 200 lower, at -27.56.
    ViewPort::getInstance().measureScreen(1080, 1920);
    auto dialog = std::make_shared<NoticeDialog>();
    const double resting = -ViewPort::getInstance().getExtraHeight() / 1.5;
    EXPECT_NEAR(dialog->y(), resting + 200, 1e-9);
    EXPECT_EQ(dialog->alpha(), 0.0);
    ui.addComponent(dialog);
    // At 60 frames a second the entry of 0.2 s takes twelve frames. After eleven the dialog must
    // still be inactive, and the twelfth ends the entry and activates it.
    frames(11);
    EXPECT_FALSE(dialog->isActive);
    frames(1); // 0.2 s
    EXPECT_TRUE(dialog->isActive);
    EXPECT_NEAR(dialog->y(), resting, 1e-9);
    EXPECT_EQ(dialog->alpha(), 1.0);
    // Disposing of the dialog takes it and its shadow out of the controller without a call to
    // removeComponent.
    dialog->dispose();
    EXPECT_TRUE(ui.components().empty());
}

} // namespace
} // namespace halcyon
