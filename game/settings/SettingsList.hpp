#pragma once

#include "framework/display/prototypes/ScrollList.hpp"
#include "game/settings/GiftsController.hpp"
#include "game/settings/SettingsListItem.hpp"
#include "game/songlist/TextPictureCache.hpp"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace halcyon {
class LoadingDialog;
}

namespace keyrush {

// The settings' option rows, in the configuration's order and count: information,
// statistics, follow, the promotion when there is one, share, rate, sound effects,
// notifications and, with the cloud backup on, restoring progress. Nine slots hold every
// row, so rows are set once and again by their own button or, for restoring, when the
// backup's answers change what the service holds.
class SettingsList : public halcyon::ScrollList {
public:
    static constexpr int SLOTS = 9;
    static constexpr double ROWS_TOP = 126.0;
    static constexpr double PRESS_SCALE = 0.85;

    static constexpr const char* LOADING_TEXT = "LOADING DATA FROM SERVER...";
    static constexpr const char* UP_TO_DATE = "Your game progress is already up to date!";
    static constexpr const char* UPDATED = "Your game progress has been updated!";

    SettingsList();

    // 8, plus the promotion when configured, minus restoring when the backup is off.
    [[nodiscard]] static int countOptions();
    // The row kinds in order, as many as totalOptions.
    [[nodiscard]] static std::vector<const char*> rowKinds();

    void setup();
    // While shown, the restore row follows the backup's login and uploads as they answer.
    void activate() override;
    void deactivate() override;

    [[nodiscard]] std::shared_ptr<SettingsListItem> slot(int index) const {
        return items_.at(static_cast<std::size_t>(index));
    }
    // The row of a kind, or null when the configuration leaves it out.
    [[nodiscard]] std::shared_ptr<SettingsListItem> rowOfType(std::string_view type) const;

    int totalOptions = 0;
    int _versionButtonClicks = 0;
    std::shared_ptr<GiftsController> _giftsController;

protected:
    void _onPress(const Slot& element) override;
    void _onRelease(const Slot& element) override;
    void _onSelect(const Slot& element) override;
    void onItemDidSet(int slot, int id) override;

private:
    void onCloudCopyChanged(halcyon::Event& event);
    void onInfo();
    void openStatistics();
    void share();
    void toggleSound(SettingsListItem& row);
    void toggleNotifications(SettingsListItem& row);
    void offerPromotion();
    void restoreProgress();
    void fetchGifts();
    void onGiftsAnswer(const std::string& title, const char* sound, const std::string& message, bool success);

    std::shared_ptr<TextPictureCache> cache_;
    std::array<std::shared_ptr<SettingsListItem>, SLOTS> items_;
    std::vector<const char*> kinds_;
    std::weak_ptr<halcyon::LoadingDialog> loading_;
};

} // namespace keyrush
