/*
 * Checks how a balance display takes new values: at once on its first update, later by counting
 * over several frames, with a badge when an animated update is a gain. The tests call update, let
 * the harness's virtual clock run through frames or countToTheEnd, and read label, badge and icon
 * in between. The fixture's item hangs under the game on the stage, so a pointer can hit it.
 */
#include "game/menus/BalanceItem.hpp"
#include "MenuHarness.hpp"
#include "framework/utils/NumberTween.hpp"

namespace keyrush::testing {
namespace {

class BalanceItemTest : public MenuHarness {
protected:
    void SetUp() override {
        MenuHarness::SetUp();
        item = std::make_shared<BalanceItem>(ItemIcon::COIN);
        game->addChild(item);
    }
    // Frames until the count has ended, with every number the label showed on the way.
    std::vector<std::string> countToTheEnd() {
        // The limit of 60 frames, one second, ends the loop even if a count does not. The result
        // is empty when no count is running, so the tests assert that it holds something before
        // they read front or back.
        std::vector<std::string> shown;
        for (int i = 0; i < 60 && item->counter() && !item->counter()->finished(); ++i) {
            frames(1);
            shown.push_back(item->label->text());
        }
        return shown;
    }
    std::shared_ptr<BalanceItem> item;
};

TEST_F(BalanceItemTest, TheFirstUpdateShowsTheValueAtOnceInShortForm) {
    // Of these values 99999 is the largest written in full and 100000 the smallest shortened.
    // 123456 is 123.456 thousands, shown rounded as 123.5K.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "0"}, {99999, "99999"}, {100000, "100K"}, {123456, "123.5K"}, {2500000, "2.5M"}};
    for (const auto& [value, text] : cases) {
        auto fresh = std::make_shared<BalanceItem>(ItemIcon::COIN);
        fresh->update(value, false);
        EXPECT_EQ(fresh->label->text(), text) << value;
        EXPECT_EQ(fresh->targetValue, value);
        // A short form reads back as its leading digits, so a count may follow; it ends on it.
        frames(30);
        EXPECT_EQ(fresh->label->text(), text) << value;
    }
}

TEST_F(BalanceItemTest, AGainWithAnimationShowsTheBadgeForAboutThreeSecondsAndCountsUp) {
    item->update(40, false);
    item->update(65, true);
    EXPECT_TRUE(item->addOn->visible());
    // The badge shows the difference, 65 - 40 = 25, not the new value.
    EXPECT_EQ(item->addOnLabel->text(), "+25");
    EXPECT_DOUBLE_EQ(item->addOn->alpha(), 1.0);
    EXPECT_DOUBLE_EQ(item->icon->scaleX(), 1.4);

    // The frames spent here also count towards the badge's time, so it is already older than the
    // 60 and 150 frames that follow.
    const auto shown = countToTheEnd();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "65");
    EXPECT_GT(shown.size(), 3U) << "counted over several frames, not jumped";
    for (std::size_t i = 1; i < shown.size(); ++i) {
        EXPECT_LE(std::stoi(shown[i - 1]), std::stoi(shown[i])) << "counts upwards";
    }

    frames(60); // one second in: dropped, icon settled, badge still there
    EXPECT_DOUBLE_EQ(item->addOn->y(), BalanceItem::ADD_ON_Y + BalanceItem::ADD_ON_DROP);
    EXPECT_DOUBLE_EQ(item->icon->scaleX(), 1.0);
    EXPECT_DOUBLE_EQ(item->addOn->alpha(), 1.0);
    frames(150); // 3.5 s after the gain the badge has faded out
    EXPECT_DOUBLE_EQ(item->addOn->alpha(), 0.0);
}

TEST_F(BalanceItemTest, ASpendingCountsDownWithoutABadgeAndNoAnimationShowsNone) {
    item->update(500, false);
    item->update(450, true);
    EXPECT_FALSE(item->addOn->visible());
    const auto shown = countToTheEnd();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "450");
    // The first number shown still lies above the target, which proves a count down and not a
    // jump.
    EXPECT_GT(std::stoi(shown.front()), 450);

    item->update(700, false);
    EXPECT_FALSE(item->addOn->visible()) << "a gain without animation shows no badge";
    countToTheEnd();
    EXPECT_EQ(item->label->text(), "700");
    EXPECT_EQ(item->targetValue, 700);
}

TEST_F(BalanceItemTest, ANewValueDuringACountTakesOverFromIt) {
    item->update(0, false);
    item->update(300, true);
    frames(3);
    item->update(100, true);
    countToTheEnd();
    // Half a second more gives a count to 300 that was still running the time to overwrite the
    // label.
    frames(30);
    EXPECT_EQ(item->label->text(), "100") << "the older count no longer writes";
}

TEST_F(BalanceItemTest, TheItemItselfIsTheTargetOfATapOnAnyOfItsParts) {
    item->update(12, false);
    item->setPosition(100, 300);
    frames(1);
    for (const auto& part : {std::static_pointer_cast<platform::DisplayObject>(item->icon),
                             std::static_pointer_cast<platform::DisplayObject>(item->label)}) {
        const auto b = part->boundsIn(nullptr);
        // The hit must resolve to the item and not to the child under the pointer.
        EXPECT_EQ(stage->pointerTarget({b.x + b.width / 2, b.y + b.height / 2}), item.get());
    }
}

} // namespace
} // namespace keyrush::testing
