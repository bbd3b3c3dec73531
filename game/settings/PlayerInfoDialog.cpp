/*
 * Lays out a card of seven statistics rows with an OK button beneath. The constructor calls
 * statistics() once and gives each row its icon, caption and value by the same index, so the open
 * dialog does not follow later changes to the progress. Clicks are listened for from activate on,
 * and onTap disposes of the dialog when the button was the target.
 */
#include "game/settings/PlayerInfoDialog.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/display/ui/DialogStyle.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "framework/utils/Snippets.hpp"
#include "game/progress/PersistentData.hpp"
#include "platform/display/Bitmap.hpp"

#include <algorithm>

HALCYON_REGISTER_CLASS(keyrush::PlayerInfoDialog, "keyrush.display.ui.dialogs::PlayerInfoDialog")

namespace keyrush {

namespace {
using halcyon::DialogStyle;

// The card's picture has a shadow margin of 40 around the white card.
constexpr double kCardX = 44.0;
constexpr double kCardY = 96.0;
// The rows share this geometry: row i starts at 276 + 74 * i, so the first is at 276 and the last,
// row 6, at 720.
constexpr double kRowLeft = 114.0;
constexpr double kRowTop = 276.0;
constexpr double kRowStep = 74.0;
constexpr double kRowWidth = 540.0;
constexpr double kIconScale = 0.8;
// Endings of the icon asset names, in the order of CAPTIONS and of the strings from statistics().
// A new row needs all three extended along with LABELS; a forgotten entry here would leave a null
// pointer that the name is built from.
constexpr std::array<const char*, PlayerInfoDialog::LABELS> kIcons = {"Games", "Stars", "Songs", "Score",
                                                                      "Notes", "Coins", "Spins"};
} // namespace

std::array<std::string, PlayerInfoDialog::LABELS> PlayerInfoDialog::statistics() {
    const auto& progress = PersistentData::getInstance();
    const auto& statuses = progress.getArrayfiedSongStatuses();
    // Starting from 0 makes the best score 0 when there are no statuses.
    int bestScore = 0;
    for (const auto& status : statuses) {
        bestScore = std::max(bestScore, status->bestScore());
    }
    // Both totals come from the number of statuses, with five stars for each: 40 statuses show as
    // out of 200 stars and out of 40 songs.
    const auto count = statuses.size();
    return {std::to_string(progress.totalGamesPlayed()),
            std::to_string(progress.getAmountOfUnlockedStars()) + "/" + std::to_string(count * 5),
            std::to_string(progress.getAmountOfUnlockedSongs()) + "/" + std::to_string(count),
            std::to_string(bestScore),
            halcyon::Snippets::toGMKFormat(progress.totalPlayerNotes()),
            halcyon::Snippets::toGMKFormat(progress.totalPlayerCoins()),
            std::to_string(progress.totalWheelSpins())};
}

PlayerInfoDialog::PlayerInfoDialog() {
    auto card = std::make_shared<platform::Bitmap>("keyrush.display.ui.PlayerInfoCard");
    card->setPosition(kCardX, kCardY);
    // The card, texts, plates and icons all have the mouse turned off, which leaves the button as
    // the child meant to receive clicks.
    card->setMouseEnabled(false);
    addChild(card);

    auto title = std::make_shared<platform::TextLabel>(
        DialogStyle::centred(DialogStyle::DISPLAY_FACE, 44, DialogStyle::WHITE, 600.0), "MY STATISTICS");
    title->setName("txtTitle");
    title->setPosition(84.0, kCardY + 68.0);
    title->setMouseEnabled(false);
    addChild(title);

    auto captionStyle = DialogStyle::centred(DialogStyle::TEXT_FACE, 28, DialogStyle::SOFT_INK, 0.0);
    captionStyle.align = platform::TextAlign::Left;
    captionStyle.wrap = false;
    // The width of 220 is also subtracted in the value's position below; change both together or
    // the numbers lose their right margin.
    auto valueStyle = DialogStyle::centred(DialogStyle::DISPLAY_FACE, 32, DialogStyle::INK, 220.0);
    valueStyle.align = platform::TextAlign::Right;
    valueStyle.wrap = false;
    const auto values = statistics();
    for (int i = 0; i < LABELS; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const double y = kRowTop + kRowStep * i;
        auto plate = std::make_shared<platform::Bitmap>("keyrush.display.ui.PlayerInfoRow");
        plate->setPosition(kRowLeft, y);
        // Even rows are opaque and odd ones fainter, which makes the stripes.
        plate->setAlpha(i % 2 == 0 ? 1.0 : 0.55);
        plate->setMouseEnabled(false);
        addChild(plate);
        auto icon = platform::Bitmap::centredOnOrigin(std::string("keyrush.display.ui.PlayerInfoIcon") +
                                                      kIcons[index]);
        // Centred on the plate's round holder.
        icon->setScale(kIconScale);
        // The icon's own offset shrinks with its scale. One 50 wide starts at -25, which becomes
        // -20, so it is placed at 114 + 36 - 20 = 130, spans 40 and has its centre at 150, which
        // is 36 into the plate.
        icon->setPosition(kRowLeft + 36.0 + icon->x() * kIconScale, y + 36.0 + icon->y() * kIconScale);
        icon->setMouseEnabled(false);
        addChild(icon);
        auto caption = std::make_shared<platform::TextLabel>(captionStyle, CAPTIONS[index]);
        caption->setPosition(kRowLeft + 74.0, y + 17.0);
        caption->setMouseEnabled(false);
        addChild(caption);
        labels[index] = std::make_shared<platform::TextLabel>(valueStyle, values[index]);
        labels[index]->setName("label" + std::to_string(i));
        // The label's right edge falls at 114 + 540 - 28 = 626, and its left edge 220 before that,
        // at 406.
        labels[index]->setPosition(kRowLeft + kRowWidth - 28.0 - 220.0, y + 14.0);
        labels[index]->setMouseEnabled(false);
        addChild(labels[index]);
    }

    btnOK = std::make_shared<halcyon::PillButton>("OK");
    btnOK->setName("btnOK");
    // Centred on x = 384 and placed 12 below the end of the seventh row step: 276 + 518 + 12 =
    // 806.
    btnOK->setPosition(384.0 - halcyon::PillButton::WIDTH / 2.0, kRowTop + kRowStep * LABELS + 12.0);
    addChild(btnOK);
}

void PlayerInfoDialog::activate() {
    Dialog::activate();
    // shared_from_this needs a shared_ptr that already owns the dialog, so this cannot move into
    // the constructor.
    auto self = std::static_pointer_cast<PlayerInfoDialog>(shared_from_this());
    halcyon::EventManager::getInstance().addEventListener(
        self, halcyon::Event::CLICK, halcyon::EventCallback::bind(self, &PlayerInfoDialog::onTap), self);
}

void PlayerInfoDialog::onTap(halcyon::Event& event) {
    // The listener sits on the whole dialog, so clicks with another target arrive here too and are
    // dropped.
    if (event.target != static_cast<platform::EventDispatcher*>(btnOK.get())) {
        return;
    }
    if (halcyon::Core::exists()) {
        halcyon::Core::getInstance().playButtonSound();
    }
    dispose();
}

} // namespace keyrush
