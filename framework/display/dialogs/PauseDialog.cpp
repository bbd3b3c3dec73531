/*
 * Shows the pause card and turns a choice among its three buttons into a call on the current Game.
 * The constructor places the parts, and activate() hands the buttons to a UISelectionController,
 * which reports the chosen one to onSelect(). The key handlers call onSelect() directly, which
 * needs the controller that activate() creates.
 */
#include "framework/display/dialogs/PauseDialog.hpp"

#include "framework/Core.hpp"
#include "framework/display/ui/DialogStyle.hpp"
#include "framework/templates/Game.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "platform/display/Bitmap.hpp"

HALCYON_REGISTER_CLASS(halcyon::PauseDialog, "halcyon.display.dialogs::PauseDialog")

namespace halcyon {

namespace {
constexpr double kCardTop = 220.0;
constexpr double kButtonWidth = 380.0;

std::shared_ptr<PillButton> makeButton(const char* name, const char* text, double y,
                                       PillButton::Style style) {
    auto button = std::make_shared<PillButton>(text, style, kButtonWidth);
    button->setName(name);
    button->setPosition(384.0 - kButtonWidth / 2.0, y);
    return button;
}
} // namespace

PauseDialog::PauseDialog() {
    auto card = std::make_shared<platform::Bitmap>("halcyon.display.dialogs.PauseDialogBackground");
    // The picture starts at (64, 180), 40 units above kCardTop, from which the title and buttons
    // are measured.
    card->setPosition(384.0 - 280.0 - 40.0, kCardTop - 40.0);
    addChild(card);

    txtTitle = std::make_shared<platform::TextLabel>(DialogStyle::title(480), "PAUSED");
    txtTitle->setName("txtTitle");
    txtTitle->setPosition(384.0 - 240.0, kCardTop + 64.0);
    txtTitle->setMouseEnabled(false);
    addChild(txtTitle);

    // The buttons stand 130 units apart, at y = 410, 540 and 670.
    btnResume = addChild(makeButton("btnResume", "RESUME", kCardTop + 190.0, PillButton::Style::Primary));
    btnRestart =
        addChild(makeButton("btnRestart", "RESTART", kCardTop + 320.0, PillButton::Style::Secondary));
    btnQuit = addChild(makeButton("btnQuit", "QUIT", kCardTop + 450.0, PillButton::Style::Secondary));
}

void PauseDialog::activate() {
    Dialog::activate();
    auto self = std::static_pointer_cast<PauseDialog>(shared_from_this());
    std::weak_ptr<PauseDialog> weak = self;
    // Makes a callback that puts a button on a given look: 2 when pressed, 1 when released. An
    // element that is not a Clip is left alone.
    const auto look = [](int frame) {
        return [frame](const UISelectionController::Element& e) {
            if (auto* clip = dynamic_cast<platform::Clip*>(e.get())) {
                clip->gotoAndStop(frame);
            }
        };
    };
    // The dialog owns the controller, so the selection callback holds the dialog weakly; a shared
    // pointer would close a cycle.
    uiSelectionController = std::make_shared<UISelectionController>(
        std::vector<UISelectionController::Element>{btnRestart, btnResume, btnQuit}, look(2), look(1),
        [weak](const UISelectionController::Element& e) {
            if (auto dialog = weak.lock()) {
                dialog->onSelect(e);
            }
        });
    uiSelectionController->activate(self);
}

void PauseDialog::onSelect(const UISelectionController::Element& element) {
    auto self = std::static_pointer_cast<PauseDialog>(shared_from_this());
    // Switched off before the game is asked, so a second tap cannot add another choice; self keeps
    // the dialog alive if the game removes it meanwhile.
    uiSelectionController->deactivate(self);
    Game* game = Core::exists() ? Core::getInstance().game() : nullptr;
    if (game == nullptr) {
        return;
    }
    if (element == btnResume) {
        game->onResume();
    } else if (element == btnRestart) {
        game->onRestart();
    } else if (element == btnQuit) {
        game->onBackButton();
    }
}

} // namespace halcyon
