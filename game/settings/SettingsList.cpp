/*
 * Fills a scrolling list with option rows and carries out what their buttons ask for. The
 * constructor makes the row objects and fixes the kinds from the configuration; after setup,
 * onItemDidSet dresses each row by its kind, and _onSelect later reads the type back from the row
 * to choose the action. Toggles redraw their own row, while a restore redraws them all. Fetching
 * gifts is the one action here that waits for an answer, held together by the controller, a weak
 * link to the loading dialog and onGiftsAnswer.
 */
#include "game/settings/SettingsList.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/controllers/NavigationController.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/dialogs/AlertDialog.hpp"
#include "framework/display/dialogs/LoadingDialog.hpp"
#include "framework/display/dialogs/TwoWayChoiceDialog.hpp"
#include "framework/display/ui/AlertIcon.hpp"
#include "framework/natives/Backendless.hpp"
#include "framework/natives/Notifications.hpp"
#include "framework/natives/SocialBridge.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "game/appdata/AppData.hpp"
#include "game/config/PlatformId.hpp"
#include "game/config/UISounds.hpp"
#include "game/menus/BottomBar.hpp"
#include "game/menus/MenuBarLinks.hpp"
#include "game/menus/UIBaseScreen.hpp"
#include "game/progress/PersistentData.hpp"
#include "game/settings/PlayerInfoDialog.hpp"
#include "game/sound/Store.hpp"

#include <cstring>

HALCYON_REGISTER_CLASS(keyrush::SettingsList, "keyrush.display.ui.settings::SettingsList")

namespace keyrush {

namespace {
using Row = SettingsListItem;

void playMenuNote() {
    MenuBarLinks::getInstance().playMenuNote();
}

// Makes no sound of its own: the callers play the one that fits before they call it.
void alert(const std::string& title, const std::string& message) {
    auto dialog = std::make_shared<halcyon::AlertDialog>();
    dialog->setup(title, message, std::make_shared<halcyon::AlertIcon>(),
                  halcyon::AlertIcon::TYPE_EXCLAMATION_MARK);
    halcyon::StageUIController::getInstance().addComponent(dialog, true);
}

// Compares the text, not the addresses. The kind must not be null.
bool is(const std::string& type, const char* kind) {
    return type == kind;
}
} // namespace

SettingsList::SettingsList()
    : cache_(std::make_shared<TextPictureCache>()) {
    for (int i = 0; i < SLOTS; ++i) {
        // All nine rows are made whatever the configuration says and share one picture cache;
        // totalOptions decides how many of them are used.
        auto row = std::make_shared<SettingsListItem>(cache_);
        row->setName("item" + std::to_string(i));
        row->setY(ROWS_TOP + SettingsListItem::PITCH * i);
        items_[static_cast<std::size_t>(i)] = row;
        addChild(row);
    }
    // Read once here, so a list that already exists keeps its rows if the configuration changes
    // later.
    kinds_ = rowKinds();
    totalOptions = static_cast<int>(kinds_.size());
}

int SettingsList::countOptions() {
    const auto& appData = AppData::getInstance();
    // The result runs from 7, without promotion or backup, to 9 with both. It must not pass SLOTS,
    // since rowOfType looks no further than the slots.
    return 8 + (appData.promo ? 1 : 0) - (appData.serverBackupEnabled ? 0 : 1);
}

// Restoring has to stay the last kind, because the resize below cuts from the end: with a
// promotion and no backup, nine kinds are trimmed to eight. If countOptions ever gave more than
// the kinds listed, the resize would add null pointers, so the two must be changed together.
std::vector<const char*> SettingsList::rowKinds() {
    const auto& appData = AppData::getInstance();
    std::vector<const char*> kinds = {Row::TYPE_INFO_BOX, Row::TYPE_STATS_BOX, Row::TYPE_FOLLOW};
    if (appData.promo) {
        kinds.push_back(Row::TYPE_PROMO_BOX);
    }
    for (const char* kind : {Row::TYPE_SHARE_BOX, Row::TYPE_RATE_BOX, Row::TYPE_SOUND_BOX,
                             Row::TYPE_NOTIFICATIONS_BOX, Row::TYPE_RESTORE_PROGRESS}) {
        kinds.push_back(kind);
    }
    // With the backup off the last row, restoring, is left out.
    kinds.resize(static_cast<std::size_t>(countOptions()));
    return kinds;
}

void SettingsList::setup() {
    init(totalOptions);
    addSelectable("button");
}

void SettingsList::activate() {
    ScrollList::activate();
    // Looks at the types the rows hold, not at kinds_, so setup has to run first or the listener
    // is not added.
    if (rowOfType(Row::TYPE_RESTORE_PROGRESS)) {
        auto self = std::static_pointer_cast<SettingsList>(shared_from_this());
        halcyon::EventManager::getInstance().addEventListener(
            halcyon::Backendless::getShared(), halcyon::Backendless::COPY_CHANGED,
            halcyon::EventCallback::bind(self, &SettingsList::onCloudCopyChanged), self);
    }
}

void SettingsList::deactivate() {
    ScrollList::deactivate();
    // Tests for the service instead of the row, so the listener is removed whatever the rows show
    // by now, and nothing is asked of a service that does not exist.
    if (halcyon::Backendless::exists()) {
        auto self = std::static_pointer_cast<SettingsList>(shared_from_this());
        halcyon::EventManager::getInstance().removeEventListener(
            halcyon::Backendless::getShared(), halcyon::Backendless::COPY_CHANGED,
            halcyon::EventCallback::bind(self, &SettingsList::onCloudCopyChanged));
    }
}

void SettingsList::onCloudCopyChanged(halcyon::Event&) {
    if (const auto row = rowOfType(Row::TYPE_RESTORE_PROGRESS)) {
        row->setAsRestoreProgressBox();
    }
}

std::shared_ptr<SettingsListItem> SettingsList::rowOfType(std::string_view type) const {
    // Stops at totalOptions, so spare slots are not searched.
    for (int i = 0; i < totalOptions && i < SLOTS; ++i) {
        if (items_[static_cast<std::size_t>(i)]->type == type) {
            return items_[static_cast<std::size_t>(i)];
        }
    }
    return nullptr;
}

// The slot says which row object to fill and the id which option it shows. An id outside the
// options is stored, but the row is otherwise left as it was; a slot outside the array makes at()
// throw.
void SettingsList::onItemDidSet(int slot, int id) {
    auto& row = *items_.at(static_cast<std::size_t>(slot));
    row.id = id;
    if (id < 0 || id >= totalOptions) {
        return;
    }
    // Reset comes before the new look, so nothing of an earlier kind stays on the row when it is
    // set again.
    row.reset();
    const char* kind = kinds_[static_cast<std::size_t>(id)];
    if (is(kind, Row::TYPE_INFO_BOX)) {
        row.setAsInfoBox();
    } else if (is(kind, Row::TYPE_STATS_BOX)) {
        row.setAsStatsBox();
    } else if (is(kind, Row::TYPE_FOLLOW)) {
        row.setAsFollowBox();
    } else if (is(kind, Row::TYPE_PROMO_BOX)) {
        row.setAsPromoBox();
    } else if (is(kind, Row::TYPE_SHARE_BOX)) {
        row.setAsShareBox();
    } else if (is(kind, Row::TYPE_RATE_BOX)) {
        row.setAsRateBox();
    } else if (is(kind, Row::TYPE_SOUND_BOX)) {
        row.setAsSoundBox();
    } else if (is(kind, Row::TYPE_NOTIFICATIONS_BOX)) {
        row.setAsNotificationsBox();
    } else {
        // Catches whatever kind is left, which is restoring with the present list. A new kind
        // needs its own branch above, or its row will look like the restore row.
        row.setAsRestoreProgressBox();
    }
}

void SettingsList::_onPress(const Slot& element) {
    if (auto* button = dynamic_cast<LongButton*>(element.get());
        button != nullptr && button->frame() != LongButton::LABEL) {
        // Scaled from the original size, not the current one, so two presses without a release
        // between them give 0.85 and not 0.85 * 0.85. Buttons on the LABEL frame do not react.
        button->setScaleX(button->originalScaleX * PRESS_SCALE);
        button->setScaleY(button->originalScaleY * PRESS_SCALE);
    }
}

void SettingsList::_onRelease(const Slot& element) {
    if (auto* button = dynamic_cast<LongButton*>(element.get());
        button != nullptr && button->frame() != LongButton::LABEL) {
        button->setScaleX(button->originalScaleX);
        button->setScaleY(button->originalScaleY);
    }
}

void SettingsList::_onSelect(const Slot& element) {
    // The action depends on the row around the pressed element, so the element must be a direct
    // child of its row; otherwise nothing happens.
    auto* row = dynamic_cast<SettingsListItem*>(element->parent());
    if (row == nullptr) {
        return;
    }
    const std::string& type = row->type;
    if (is(type, Row::TYPE_INFO_BOX)) {
        // Information, sound and notifications play no note at this point. Their methods do it
        // themselves, on the right press or after the setting has changed.
        onInfo();
    } else if (is(type, Row::TYPE_STATS_BOX)) {
        playMenuNote();
        openStatistics();
    } else if (is(type, Row::TYPE_FOLLOW)) {
        playMenuNote();
        halcyon::SocialBridge::getInstance().openTwitterProfile(AppData::getInstance().twitterUsername);
    } else if (is(type, Row::TYPE_SHARE_BOX)) {
        playMenuNote();
        share();
    } else if (is(type, Row::TYPE_RATE_BOX)) {
        playMenuNote();
        halcyon::SocialBridge::getInstance().openRateDialog();
    } else if (is(type, Row::TYPE_SOUND_BOX)) {
        toggleSound(*row);
    } else if (is(type, Row::TYPE_NOTIFICATIONS_BOX)) {
        toggleNotifications(*row);
    } else if (is(type, Row::TYPE_PROMO_BOX)) {
        playMenuNote();
        offerPromotion();
    } else if (is(type, Row::TYPE_RESTORE_PROGRESS)) {
        playMenuNote();
        restoreProgress();
    }
}

void SettingsList::onInfo() {
    ++_versionButtonClicks;
    // The first press only counts, the second fetches the gifts, and further presses do nothing,
    // as the count is not set back here.
    if (_versionButtonClicks != 2) {
        return;
    }
    playMenuNote();
    fetchGifts();
}

void SettingsList::openStatistics() {
    // The registry refuses a second one while the first is open.
    halcyon::StageUIController::getInstance().addComponent(std::make_shared<PlayerInfoDialog>());
}

// The switch to the home screen must come before the share call. When the bottom bar has no class
// for home, the text is shared from the current screen.
void SettingsList::share() {
    // The snapshot that goes with the text shows the home screen.
    if (const auto home = BottomBar::screenClassOf(BottomBar::HOME)) {
        halcyon::NavigationController::getInstance().switchScreen(*home);
    }
    const auto& appData = AppData::getInstance();
    halcyon::SocialBridge::getInstance().share("Play " + appData.gameName + " Edition " + appData.hashtag);
}

void SettingsList::toggleSound(SettingsListItem& row) {
    auto& store = Store::getInstance();
    store.setAudioEnabled(!store.audioEnabled());
    playMenuNote(); // heard only when sounds are now on
    // Redrawn after the store has changed, so the row shows the new state.
    row.setAsSoundBox();
}

void SettingsList::toggleNotifications(SettingsListItem& row) {
    auto& progress = PersistentData::getInstance();
    progress.setNotificationsEnabled(!progress.notificationsEnabled());
    playMenuNote();
    row.setAsNotificationsBox();
}

void SettingsList::offerPromotion() {
    // Only Android gets its own store name; all other platforms read App Store.
    const std::string store =
        AppData::getInstance().platform == PlatformId::ANDROID ? "Play Store" : "App Store";
    auto dialog = std::make_shared<halcyon::TwoWayChoiceDialog>();
    dialog->setup("Promo!", "Would you like to open it\non the " + store + "?",
                  std::make_shared<halcyon::AlertIcon>(), halcyon::AlertIcon::TYPE_EXCLAMATION_MARK);
    dialog->setCallbacks(
        [] {
            // Asked again when the player accepts, since the dialog answers later than this method
            // returns.
            if (const auto& promo = AppData::getInstance().promo) {
                halcyon::SocialBridge::getInstance().openURL(promo->link);
            }
        },
        nullptr);
    halcyon::StageUIController::getInstance().addComponent(dialog);
}

// Relies on cloudCopyIsAhead() being true only while loadedData holds something, because the data
// is dereferenced right after. When the copy is not ahead, the progress stays untouched and the
// player is told it is up to date.
void SettingsList::restoreProgress() {
    std::string message = UP_TO_DATE;
    if (SettingsListItem::cloudCopyIsAhead()) {
        // The local bonus and wheel dates are kept: a restore never reads the dates back.
        const nlohmann::json copy = *halcyon::Backendless::getInstance().loadedData;
        // Loads from a copy of its own, so the data being read stays the same even if the
        // service's changes meanwhile.
        PersistentData::getInstance().loadGameState(copy, false);
        message = UPDATED;
        // Every row again, not only this one: the player id shown is the restored one.
        refreshAllItems();
        UIBaseScreen::updateTopBarOfCurrentScreen(false);
    }
    alert("Game Center", message);
}

void SettingsList::fetchGifts() {
    auto loading = std::make_shared<halcyon::LoadingDialog>();
    loading->label->setText(LOADING_TEXT);
    // The dialog is shown and remembered before load is called: with no client or address the
    // error comes back inside load, and onGiftsAnswer must already find the dialog to remove.
    halcyon::StageUIController::getInstance().addComponent(loading, true);
    loading_ = loading;
    // Replacing an earlier controller destroys it, which cancels a request it still had open.
    _giftsController = std::make_shared<GiftsController>();
    // The list owns the controller and the controller owns these callbacks, so a strong pointer in
    // them would keep all of it alive for good. An answer that finds the list gone is dropped.
    std::weak_ptr<SettingsList> weak = std::static_pointer_cast<SettingsList>(shared_from_this());
    _giftsController->setCallbacks(
        [weak](const std::string& message) {
            if (auto list = weak.lock()) {
                list->onGiftsAnswer("SUCCESS!", UISounds::CUSTOMIZED_BONUS, message, true);
            }
        },
        [weak](const std::string& message) {
            if (auto list = weak.lock()) {
                list->onGiftsAnswer("ERROR!", UISounds::DROP, message, false);
            }
        });
    _giftsController->load();
}

void SettingsList::onGiftsAnswer(const std::string& title, const char* sound, const std::string& message,
                                 bool success) {
    halcyon::Core::getInstance().soundEffects().play(sound);
    alert(title, message);
    // The link is weak, so a loading dialog that has already gone is simply skipped.
    if (auto loading = loading_.lock()) {
        halcyon::StageUIController::getInstance().removeComponent(loading);
    }
    // Only a granted gift can have changed the totals in the top bar, so an error leaves it alone.
    if (success) {
        UIBaseScreen::updateTopBarOfCurrentScreen(false);
    }
}

} // namespace keyrush
