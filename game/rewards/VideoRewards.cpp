/*
 * Pays for a rewarded video and words the message about it, choosing both by the location string.
 * onShow changes the saved progress and the store or hands over to a screen callback. onFinish
 * takes its amounts from the same configuration and, for an item, checks the progress onShow has
 * written, so onShow has to come first. onCancel pays nothing and only tells the screen that was
 * waiting. A location that matches no branch gets no reward and no message, but finishing or
 * cancelling still refreshes the screens.
 */
#include "game/rewards/VideoRewards.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/dialogs/AlertDialog.hpp"
#include "framework/display/dialogs/BonusFeedbackWindow.hpp"
#include "framework/display/ui/AlertIcon.hpp"
#include "game/appdata/AppData.hpp"
#include "game/config/AdLocations.hpp"
#include "game/config/UISounds.hpp"
#include "game/menus/UIBaseScreen.hpp"
#include "game/progress/PersistentData.hpp"
#include "game/sound/Store.hpp"

#include <memory>

namespace keyrush {

namespace {

// Compares characters, not pointers, so a location built at run time still matches its constant.
// The name must not be null.
bool is(std::string_view location, const char* name) {
    return location == name;
}

void playBonusSound() {
    if (halcyon::Core::exists()) {
        halcyon::Core::getInstance().soundEffects().play(UISounds::MENU_BONUS);
    }
}

} // namespace

std::string VideoRewards::highlighted(const std::string& text) {
    return "<font color='" + AppData::getInstance().specialColorHighlight + "'>" + text + "</font>";
}

void VideoRewards::onShow(std::string_view location) const {
    auto& progress = PersistentData::getInstance();
    const auto& config = AppData::getInstance();
    if (is(location, AdLocations::GAME)) {
        call(screens_.reviveGame);
    } else if (is(location, AdLocations::FREE_BUTTON)) {
        auto& store = Store::getInstance();
        // Each paid video uses up one allowed watch: with 3 left, 2 remain. The watch is taken
        // together with the coins, not when the message shows.
        store.setVideoWatchesAllowed(store.videoWatchesAllowed() - 1);
        progress.earnCoins(config.coinsPerVideo);
    } else if (is(location, AdLocations::BONUS_WHEEL)) {
        // The cleared date and the extra-spin mark are both stored before reopenWheel runs, so the
        // fresh wheel screen starts from the updated progress.
        progress.setLastWheelSpinDate(std::nullopt);
        progress.setIsCurrentSpinExtra(true);
        call(screens_.reopenWheel);
    } else if (is(location, AdLocations::ITEM)) {
        // The reward goes to whichever item the store holds as its target at this moment; with no
        // target nothing is recorded.
        if (const auto& target = Store::getInstance().targetVideoCurrencyStatus) {
            progress.setVideoCurrencyStatus(target->id, 1);
        }
    } else if (is(location, AdLocations::GAME_OVER_NOTES)) {
        progress.earnNotes(config.notesPerVideo);
    }
}

void VideoRewards::onFinish(std::string_view location) const {
    const auto& config = AppData::getInstance();
    if (is(location, AdLocations::GAME)) {
        alert("YAY!", "You've just got an\nextra life!");
    } else if (is(location, AdLocations::FREE_BUTTON)) {
        playBonusSound();
        // Built here rather than through alert, because this window needs a callback for its
        // closing.
        auto window = std::make_shared<halcyon::BonusFeedbackWindow>();
        window->setup("Free Coins",
                      "Yay! You've just got " + highlighted(std::to_string(config.coinsPerVideo)) +
                          " free coins!",
                      std::make_shared<halcyon::AlertIcon>(), halcyon::AlertIcon::TYPE_REWARD);
        // The top bar is updated twice for coins: at once by refresh below, with false, and again
        // with true when the player closes the window.
        window->onClosed = [] {
            UIBaseScreen::updateTopBarOfCurrentScreen(true);
        };
        halcyon::StageUIController::getInstance().addComponent(window, true);
    } else if (is(location, AdLocations::BONUS_WHEEL)) {
        alert(SPIN_AGAIN_TITLE, "You've just got an\nextra spin!");
    } else if (is(location, AdLocations::ITEM)) {
        if (const auto target = Store::getInstance().targetVideoCurrencyStatus) {
            // The saved progress picks the message: a completed item is announced as unlocked,
            // while one with 2 watches remaining says that only 2 more are needed.
            if (target->checkCompletion(PersistentData::getInstance())) {
                alert("YAY!", "You've just unlocked a " + highlighted("new " + target->type) + " for free!");
            } else {
                alert("YAY!", "Only " +
                                  highlighted(std::to_string(target->remainingWatchesToUnlock.value_or(0))) +
                                  " more video(s) to unlock this " + target->type + "!");
            }
        }
    } else if (is(location, AdLocations::GAME_OVER_NOTES)) {
        alert("Bonus Notes",
              "Yay! You've just got " + highlighted(std::to_string(config.notesPerVideo)) + "\nfree notes!");
    }
    refresh();
}

void VideoRewards::onCancel(std::string_view location) const {
    if (is(location, AdLocations::GAME)) {
        // Only the revive offer and the extra spin have a screen to inform of the refusal; other
        // locations just get the refresh.
        call(screens_.loseGame);
    } else if (is(location, AdLocations::BONUS_WHEEL)) {
        call(screens_.hideExtraSpin);
    }
    refresh();
}

void VideoRewards::refresh() const {
    UIBaseScreen::updateTopBarOfCurrentScreen(false);
    call(screens_.refreshLists);
}

void VideoRewards::alert(const std::string& title, const std::string& message) {
    playBonusSound();
    auto dialog = std::make_shared<halcyon::AlertDialog>();
    dialog->setup(title, message, std::make_shared<halcyon::AlertIcon>(), halcyon::AlertIcon::TYPE_REWARD);
    halcyon::StageUIController::getInstance().addComponent(dialog, true);
}

} // namespace keyrush
