/*
 * Checks the dialog that explains one balance, and its life as an overlay component. One of three
 * set-up methods fills in title, icon, amount and look from the saved progress, so the balances
 * are earned before a dialog is made. The second test goes through the overlay controller, which
 * turns away a second dialog while the first is shown.
 */
#include "game/menus/CurrencyInfoDialog.hpp"
#include "MenuHarness.hpp"
#include "framework/display/dialogs/Shadow.hpp"

namespace keyrush::testing {
namespace {

class CurrencyInfoDialogTest : public MenuHarness {};

TEST_F(CurrencyInfoDialogTest, EachBalanceIsExplainedWithItsAmountInFull) {
    progress().earnCoins(123456);
    progress().earnNotes(2500);
    const auto& statuses = progress().getArrayfiedSongStatuses();
    ASSERT_GE(statuses.size(), 2U);
    progress().setSongStatus(10, 4, statuses[0]->songName, progress().selectedInstrumentId());
    // The total counts five stars for each status, so 4 stars earned with 10 statuses would read
    // "4/50".
    const std::string stars = "4/" + std::to_string(statuses.size() * 5);

    struct Case {
        // A pointer to the set-up method lets the three variants share one loop and one set of
        // checks.
        void (CurrencyInfoDialog::*setUp)();
        const char* title;
        int icon;
        std::string amount;
        int look;
    };
    const std::vector<Case> cases = {
        {&CurrencyInfoDialog::setAsCoinInfoDialog, "MY COINS", ItemIcon::COIN, "123456", 1},
        {&CurrencyInfoDialog::setAsNoteInfoDialog, "MY NOTES", ItemIcon::NOTE, "2500", 2},
        {&CurrencyInfoDialog::setAsStarInfoDialog, "MY STARS", ItemIcon::STAR, stars, 3},
    };
    for (const auto& c : cases) {
        auto dialog = std::make_shared<CurrencyInfoDialog>();
        ((*dialog).*c.setUp)();
        EXPECT_EQ(dialog->txtTitle->text(), c.title);
        EXPECT_EQ(dialog->icon->frame(), c.icon);
        EXPECT_EQ(dialog->txtAmount->text(), c.amount);
        EXPECT_EQ(dialog->txtMessage->frame(), c.look);
    }
}

TEST_F(CurrencyInfoDialogTest, OkClosesOnlyAfterTheEntryAndASecondOneIsRefused) {
    auto dialog = std::make_shared<CurrencyInfoDialog>();
    dialog->setAsCoinInfoDialog();
    auto& overlays = halcyon::StageUIController::getInstance();
    overlays.addComponent(dialog);
    auto second = std::make_shared<CurrencyInfoDialog>();
    second->setAsNoteInfoDialog();
    overlays.addComponent(second);
    EXPECT_EQ(countComponents<CurrencyInfoDialog>(), 1U);
    EXPECT_EQ(second->parent(), nullptr);

    frames(3); // still entering
    // The tap runs one more frame, so it falls in the fourth frame after adding, before isActive
    // is set.
    tap(dialog->btnOK);
    EXPECT_EQ(countComponents<CurrencyInfoDialog>(), 1U);
    frames(20);
    ASSERT_TRUE(dialog->isActive);
    tap(dialog->btnOK);
    EXPECT_EQ(countComponents<CurrencyInfoDialog>(), 0U);
    EXPECT_EQ(dialog->parent(), nullptr);
    // The shadow is checked by itself, since the dialog could be gone while its shadow still lay
    // over the screen.
    EXPECT_EQ(dialog->shadow->parent(), nullptr);
}

} // namespace
} // namespace keyrush::testing
