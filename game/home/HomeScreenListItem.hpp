#pragma once

#include "platform/display/Container.hpp"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class TextLabel;
}
namespace halcyon {
class Countdown;
}

namespace keyrush {

class InfoIcon;
class ItemIcon;
class ShortButton;

// One offer row of the home screen: the daily reward, the song player, sharing or the online
// ranking. The type, icon, title and subtitle are set by the first setter call; what depends
// on the player's state is set again by every call.
class HomeScreenListItem : public platform::Container {
public:
    static constexpr const char* TYPE_FREE_COINS_BOX = "typeFreeCoinsBox";
    static constexpr const char* TYPE_SONG_PLAYER_BOX = "typeSongPlayerBox";
    static constexpr const char* TYPE_TWEET_BOX = "typeTweetBox";
    static constexpr const char* TYPE_GAME_CENTER_BOX = "typeGameCenterBox";
    static constexpr const char* TYPE_CUSTOM = "typeCustom";
    static constexpr const char* SONG_PLAYER_ITEM = "songPlayer";
    static constexpr double WIDTH = 720.0;
    static constexpr double HEIGHT = 160.0;

    static constexpr const char* LOADING = "Loading...";
    static constexpr const char* GET_IT = "GET IT!";
    static constexpr const char* NO_INTERNET = "NO INTERNET!";
    static constexpr const char* SONG_PLAYER_SUBTITLE = "Listen to your favorite songs!";
    static constexpr const char* NO_VIDEOS = "No available videos at this time!";
    static constexpr const char* SIGNED_IN = "Compare your score with others!";
    static constexpr const char* NOT_SIGNED_IN = "Not connected to Game Center!";

    HomeScreenListItem();
    ~HomeScreenListItem() override;

    void setAsFreeCoinsBox();
    void setAsMusicPlayerBox();
    void setAsTweetBox();
    void setAsGameCenterBox();
    // Applies the setter of the row's type again.
    void updateUI();

    // The trusted date answered (the daily reward row only).
    void onDateGot();
    void onDateError();

    // Whether the daily reward is due at a trusted date (milliseconds since 1970, UTC).
    [[nodiscard]] static bool isDailyRewardAvailable(std::optional<std::int64_t> lastBonusDate,
                                                     std::int64_t trustedDate);

    std::optional<std::string> type;
    std::shared_ptr<InfoIcon> icon;
    std::shared_ptr<platform::TextLabel> title;
    std::shared_ptr<platform::TextLabel> subtitle;
    std::shared_ptr<ItemIcon> subIcon;
    std::shared_ptr<platform::TextLabel> subIconAmount;
    std::shared_ptr<ShortButton> btnOption;
    std::unique_ptr<halcyon::Countdown> countdown;

private:
    // The parts every type sets once.
    bool setUpOnce(const char* rowType, int iconLook, const std::string& titleText,
                   const std::string& subtitleText);
    void setSubtitle(const std::string& text);
    void setButton(int look, const std::string& text);
    void stopCountdown();
    void onCountdownEnd();
};

} // namespace keyrush
