#pragma once

#include "game/songlist/InfoIcon.hpp"
#include "game/songlist/LongButton.hpp"
#include "game/songlist/TextPictureCache.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Clip.hpp"
#include "platform/display/TextLabel.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace keyrush {

// One option row of the settings: an icon, a title, a subtitle and one button, set up for
// one kind of option. Only the button takes taps.
class SettingsListItem : public platform::Clip {
public:
    static constexpr const char* TYPE_INFO_BOX = "typeInfoBox";
    static constexpr const char* TYPE_STATS_BOX = "typeStatsBox";
    static constexpr const char* TYPE_FOLLOW = "typeFollow";
    static constexpr const char* TYPE_PROMO_BOX = "typePromoBox";
    static constexpr const char* TYPE_SHARE_BOX = "typeShareBox";
    static constexpr const char* TYPE_RATE_BOX = "typeRateBox";
    static constexpr const char* TYPE_SOUND_BOX = "typeSoundBox";
    static constexpr const char* TYPE_NOTIFICATIONS_BOX = "typeNotificationsBox";
    static constexpr const char* TYPE_RESTORE_PROGRESS = "typeRestoreProgress";

    static constexpr double LEFT = 24.0;
    static constexpr double WIDTH = 720.0;
    static constexpr double HEIGHT = 124.0;
    static constexpr double PITCH = 136.0;
    static constexpr double ICON_X = 92.0;
    static constexpr double TITLE_X = 160.0;
    static constexpr double TITLE_Y = 16.0;
    static constexpr double SUBTITLE_Y = 70.0;
    static constexpr double BUTTON_X = 624.0;
    static constexpr double BUTTON_Y = 86.0;
    // The promotion's picture fills the icon's place.
    static constexpr double PROMO_IMAGE_SIZE = 96.0;
    // How far (button units) a text moves left of the check mark's look.
    static constexpr double CHECKMARK_ROOM = 12.0;

    explicit SettingsListItem(std::shared_ptr<TextPictureCache> cache = std::make_shared<TextPictureCache>());

    // The promotion picture hidden, the button on DEFAULT and taking taps, the icon shown.
    void reset();
    void setAsInfoBox();
    void setAsStatsBox();
    void setAsFollowBox();
    void setAsPromoBox();
    void setAsShareBox();
    void setAsRateBox();
    void setAsSoundBox();
    void setAsNotificationsBox();
    void setAsRestoreProgressBox();

    // Whether the restore row finds a cloud copy further ahead than the local progress.
    [[nodiscard]] static bool cloudCopyIsAhead();

    std::string type;
    std::shared_ptr<platform::Bitmap> card;
    std::shared_ptr<platform::Bitmap> promoCard;
    std::shared_ptr<platform::TextLabel> title;
    std::shared_ptr<platform::TextLabel> subtitle;
    std::shared_ptr<InfoIcon> icon;
    std::shared_ptr<LongButton> button;
    std::shared_ptr<platform::Bitmap> promoImage; // made on first use
    int id = -1;

private:
    void show(const char* kind, std::string_view titleText, std::string_view subtitleText, int iconLook);
    void setButton(int look, std::string_view text, bool takesTaps = true);
    void fitTexts();
};

} // namespace keyrush
