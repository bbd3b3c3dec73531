/*
 * Simulated mouse input and a hand-driven clock act on a scroll list with nine reusable row slots,
 * and the tests check where the content lands, which row each slot shows and which callbacks fire.
 * RowList records those callbacks in two logs. makeList builds a ready list, router events move
 * it, and frames let it recycle slots and finish throws. Scrolling down makes y negative: ten rows
 * of 150 in a window of 900 give a range from 0 down to -600. The last test drives the selection
 * controller without a list.
 */
#include "framework/display/prototypes/ScrollList.hpp"

#include "Harness.hpp"
#include "framework/controllers/UISelectionController.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/display/ui/SolidRectangle.hpp"
#include "platform/input/InputRouter.hpp"

#include <set>
#include <string>
#include <vector>

namespace halcyon {
namespace {

// The rectangle sits at the button's own origin, so the button covers x to x + w and y to y + h in
// its parent. With (100, 20, 500, 100) that is 100..600 across and 20..120 down, which the mouse
// positions below rely on.
std::shared_ptr<platform::Container> makeButton(double x, double y, double w, double h,
                                                const std::string& name) {
    auto button = std::make_shared<platform::Container>();
    button->setName(name);
    button->setPosition(x, y);
    button->addChild(std::make_shared<SolidRectangle>(0, 0, w, h, 0x336699));
    return button;
}

// Rows 150 units apart in a window 900 high at the top of the design area.
class RowList : public ScrollList {
public:
    static constexpr double PITCH = 150.0;
    RowList() {
        // Six rows fill the window of 900, so nine slots leave three spare ones that can be moved
        // ahead of the scrolling.
        for (int i = 0; i < 9; ++i) {
            auto slot = std::make_shared<platform::Container>();
            slot->setName("item" + std::to_string(i));
            slot->setY(PITCH * i);
            slot->addChild(makeButton(100, 20, 500, 100, "button"));
            addChild(slot);
        }
    }
    // Each entry is a verb, a space and the slot's name. The slow-drag test cuts off the six
    // characters of "press ", so that prefix must keep its length.
    std::vector<std::string> log;
    std::vector<std::pair<int, int>> assigned; // (slot, id)

protected:
    // The element is the button, which has the same name in each slot; only its parent's name
    // tells the rows apart.
    void _onPress(const Slot& e) override { log.push_back("press " + e->parent()->name()); }
    void _onRelease(const Slot& e) override { log.push_back("release " + e->parent()->name()); }
    void _onSelect(const Slot& e) override { log.push_back("select " + e->parent()->name()); }
    void onItemDidSet(int slot, int id) override { assigned.emplace_back(slot, id); }
};

class ScrollListTest : public testing::Harness {
protected:
    void SetUp() override {
        Harness::SetUp();
        router = std::make_unique<platform::InputRouter>(*stage);
    }
    // Takes things down in the reverse of their set-up: router and list go before the base
    // fixture.
    void TearDown() override {
        router.reset();
        list.reset();
        Harness::TearDown();
    }
    // The number of rows is separate from the nine slots. The list joins the game, is configured
    // and initialised, and gets its selectable name before it is activated; the tests send input
    // only after that.
    void makeList(int rows) {
        list = std::make_shared<RowList>();
        game->addChild(list);
        list->config(platform::Rect{0, 0, 768, 900}, false, true, std::nullopt, 0.8, 0);
        list->init(rows);
        list->addSelectable("button");
        list->activate();
    }
    // The clock counts in seconds, so ms(10) advances it by 0.01.
    void ms(int n) { clock.advance(n / 1000.0); }
    // 120 frames are two seconds at 60 frames a second, enough for a throw and its return to end
    // before the next step.
    void settle() { frames(120); }

    std::unique_ptr<platform::InputRouter> router;
    std::shared_ptr<RowList> list;
};

TEST_F(ScrollListTest, TenRowsOverNineSlotsRecycleSlotZeroAndBack) {
    makeList(10);
    EXPECT_EQ(list->customHeight, 1500);
    EXPECT_EQ(list->paddingY, 0.0);
    EXPECT_EQ(list->spacingY, RowList::PITCH);
    // Drops the assignments made while the list was filled, so the final comparison sees only
    // recycling.
    list->assigned.clear();

    list->setCustomScrollPosition(-10000); // clamped to the end of the range
    EXPECT_EQ(list->y(), -600.0);
    // The position changes at once, but slot ids are checked only after a frame has run. At y =
    // -600 the window shows 600..1500, rows 4 to 9, and row 9 needs a tenth place: slot 0 takes it
    // and moves to 1350.
    frames(1);
    EXPECT_EQ(list->slotId(0), 9);
    EXPECT_EQ(list->items[0]->y(), 9 * RowList::PITCH);
    EXPECT_EQ(list->topLineTotal, 1);
    EXPECT_EQ(list->topLineDisplaying, 1);

    list->setCustomScrollPosition(0);
    frames(1);
    EXPECT_EQ(list->slotId(0), 0);
    EXPECT_EQ(list->topLineTotal, 0);
    EXPECT_EQ(list->topLineDisplaying, 0);
    for (const auto& [slot, id] : list->assigned) {
        EXPECT_GE(id, 0);
        EXPECT_LE(id, 9);
    }
    // One assignment on the way down and one on the way back: no slot is set twice, and no other
    // slot is touched.
    EXPECT_EQ(list->assigned, (std::vector<std::pair<int, int>>{{0, 9}, {0, 0}}));
}

TEST_F(ScrollListTest, FewerRowsThanSlotsHideTheRestAndNeverRecycle) {
    makeList(5);
    EXPECT_EQ(list->customHeight, 750);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(list->items[static_cast<std::size_t>(i)]->visible(), i < 5) << i;
    }
    list->setCustomScrollPosition(-400);
    EXPECT_EQ(list->y(), 0.0); // nothing to scroll: 750 fits in 900
    frames(2);
    EXPECT_EQ(list->topLineTotal, 0);
}

TEST_F(ScrollListTest, QuickDragCancelsThePressEvenBackOverTheSameButton) {
    makeList(10);
    router->mouseDown({300, 70}); // row 0's button
    EXPECT_EQ(list->log, std::vector<std::string>{"press item0"});
    ms(10);
    // Moving 12 units within 10 ms is what ends the press here; the slow-drag test covers the same
    // 12 units in 240 ms and keeps it.
    router->mouseMove({300, 82});     // content follows by 12 > 5
    EXPECT_EQ(list->y(), 12.0 * 0.5); // past the top: half speed
    ms(10);
    router->mouseMove({300, 70});
    // Going back over the button does not press it again, so letting go adds neither a select nor
    // a second release.
    router->mouseUp({300, 70});
    EXPECT_EQ(list->log, (std::vector<std::string>{"press item0", "release item0"}));
}

TEST_F(ScrollListTest, LeavingThePressedButtonEndsThePressWithoutSelecting) {
    makeList(10);
    router->mouseDown({598, 70}); // the right edge of row 0's button
    router->mouseMove({603, 70}); // off it, still inside the list; sideways, so nothing scrolls
    EXPECT_EQ(list->y(), 0.0);
    router->mouseMove({598, 70});
    router->mouseUp({598, 70});
    EXPECT_EQ(list->log, (std::vector<std::string>{"press item0", "release item0"}));
}

TEST_F(ScrollListTest, SlowDragKeepsThePressAndSelects) {
    makeList(10);
    list->setCustomScrollPosition(-300); // middle of the range: the content follows 1:1
    router->mouseDown(
        {300, 70 - 300 + 300}); // row 2's button sits at 300+20..120 in content, 0+20.. on screen
    ASSERT_FALSE(list->log.empty());
    // Keeps the name of whichever row was pressed, so the later checks compare against that row
    // and not a fixed slot.
    const std::string row = list->log.front().substr(6);
    for (int step = 1; step <= 4; ++step) {
        ms(60);
        router->mouseMove({300, 70.0 + 3 * step});
    }
    // Inside the range the content moves the full 12 units, to -288, where a drag past an end
    // moves it by half.
    EXPECT_EQ(list->y(), -300.0 + 12);
    router->mouseUp({300, 82});
    ASSERT_GE(list->log.size(), 2U);
    // Select comes before release when the button is let go.
    EXPECT_EQ(list->log[list->log.size() - 2], "select " + row);
    EXPECT_EQ(list->log.back(), "release " + row);
}

TEST_F(ScrollListTest, FlickIsClampedToFiftyThousandUnitsPerSecond) {
    makeList(10);
    router->mouseDown({300, 600});
    ms(1);
    // 400 units in 1 ms would be -400000 units a second, so the limit applies; the sign shows that
    // the content moves up.
    router->mouseMove({300, 200});
    router->mouseUp({300, 200});
    EXPECT_EQ(list->lastThrowVelocity, -50000.0);

    settle();
    router->mouseDown({300, 600});
    // With no time elapsed there is no speed to divide out, so any movement counts as the limit in
    // its direction.
    router->mouseMove({300, 500}); // same millisecond, moved
    router->mouseUp({300, 500});
    EXPECT_EQ(list->lastThrowVelocity, -50000.0);

    settle();
    router->mouseDown({300, 600});
    // No time and no movement must give plain zero, not the result of 0 / 0.
    router->mouseUp({300, 600}); // same millisecond, not moved
    EXPECT_EQ(list->lastThrowVelocity, 0.0);
}

TEST_F(ScrollListTest, RubberBandHalvesTheOverdragAndTheThrowComesBackInside) {
    makeList(10);
    router->mouseDown({300, 400});
    ms(100);
    router->mouseMove({300, 500});
    // The drag of 100 starts at the top end, so all of it is past the range and counts half. At
    // the other end, 200 units up from -600 likewise give -700.
    EXPECT_EQ(list->y(), 50.0);
    ms(100);
    router->mouseUp({300, 500});
    settle();
    EXPECT_NEAR(list->y(), 0.0, 1e-6);

    list->setCustomScrollPosition(-600);
    router->mouseDown({300, 500});
    ms(100);
    router->mouseMove({300, 300});
    EXPECT_EQ(list->y(), -700.0);
    ms(100);
    router->mouseUp({300, 300});
    settle();
    EXPECT_NEAR(list->y(), -600.0, 1e-6);
}

TEST_F(ScrollListTest, SavedStateIsRestoredAndClampedIntoRange) {
    makeList(10);
    list->setCustomScrollPosition(-450);
    // The frame lets the slots catch up before they are saved. At -450 rows 3 to 8 fill the window
    // exactly, and slot 0 already holds row 9, which starts at the lower edge.
    frames(1);
    list->saveDisplayState();
    auto saved = ScrollListStateHolder::getInstance().displayState;
    ASSERT_TRUE(saved);
    auto kv = saved->toKeyValues();
    EXPECT_EQ(kv.at("y"), -450.0);
    EXPECT_EQ(kv.at("card0"), 9.0);
    EXPECT_EQ(kv.at("card8"), 8.0);
    EXPECT_EQ(ScrollListDisplayState::fromKeyValues(kv).cards, saved->cards);

    // The saved state lives in the singleton holder, so it outlasts this list and can be loaded
    // into a fresh one.
    game->removeChild(list);
    makeList(10);
    // Puts the saved y far below the range: loading must clamp it to -600, while slot 0 still gets
    // row 9.
    ScrollListStateHolder::getInstance().displayState->y = -5000;
    list->loadDisplayState();
    EXPECT_EQ(list->y(), -600.0);
    EXPECT_EQ(list->slotId(0), 9);
    EXPECT_EQ(list->topLineTotal, 1);
}

TEST_F(ScrollListTest, IndicatorOnlyForContentMoreThanHalfAWindowTaller) {
    auto indicator = std::make_shared<SolidRectangle>(760, 0, 8, 60, 0xFFFFFF);
    list = std::make_shared<RowList>();
    game->addChild(list);
    game->addChild(indicator);
    list->config(platform::Rect{0, 0, 768, 1100}, false, true, std::nullopt, 0.8, 0);
    list->init(10); // 1500 - 1100 = 400, not more than 550
    list->setIndicator(indicator);
    list->activate();
    EXPECT_FALSE(list->shouldUpdateIndicator);
    router->mouseDown({300, 600});
    ms(100);
    // A drag of 200 fits the 400 units of range, so the content does scroll and the indicator
    // stays hidden because of the size rule alone.
    router->mouseMove({300, 400});
    frames(30);
    EXPECT_FALSE(indicator->visible());
}

TEST_F(ScrollListTest, ButtonSelectedOnceAfterSlidingOffAndBack) {
    auto a = makeButton(100, 100, 200, 100, "a");
    auto b = makeButton(400, 100, 200, 100, "b");
    game->addChild(a);
    game->addChild(b);
    std::vector<std::string> log;
    auto name = [](const auto& e) {
        return e->name();
    };
    // The log uses p for press, r for release and S for select, followed by the button's name.
    auto controller = std::make_shared<UISelectionController>(
        std::vector<UISelectionController::Element>{a, b},
        [&](const auto& e) { log.push_back("p" + name(e)); },
        [&](const auto& e) { log.push_back("r" + name(e)); },
        [&](const auto& e) { log.push_back("S" + name(e)); });
    controller->activate(game->shared_from_this());
    router->mouseDown({150, 150});
    // Sliding from a onto b releases a but does not press b, because the press began on a.
    // Returning to a presses it again, and letting go there selects once.
    router->mouseMove({450, 150});
    router->mouseMove({160, 150});
    router->mouseUp({160, 150});
    EXPECT_EQ(log, (std::vector<std::string>{"pa", "ra", "pa", "Sa", "ra"}));
    log.clear();
    router->mouseDown({150, 150});
    // There is no move event in between, so the position of the release itself decides that
    // nothing is selected.
    router->mouseUp({450, 150});
    EXPECT_EQ(log, (std::vector<std::string>{"pa", "ra"}));
    log.clear();
    router->mouseDown({50, 50}); // nothing selectable there
    router->mouseUp({150, 150});
    EXPECT_TRUE(log.empty());
    controller->deactivate(game->shared_from_this());
    router->mouseDown({150, 150});
    EXPECT_TRUE(log.empty());

    // Pressing twice must set the scale and not multiply it: 0.8, not 0.64. One release then
    // brings back exactly 1.
    UISelectionController::standardPress(*a);
    UISelectionController::standardPress(*a);
    EXPECT_NEAR(a->scaleX(), 0.8, 1e-12);
    UISelectionController::standardRelease(*a);
    EXPECT_EQ(a->scaleX(), 1.0);
}

} // namespace
} // namespace halcyon
