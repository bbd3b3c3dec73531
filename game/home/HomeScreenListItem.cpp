/*
 * Builds one offer row of the home screen and switches it between its states. The constructor
 * makes the parts that all row types share; a setter then fixes the type and texts once through
 * setUpOnce, and what depends on the player is worked out again on later calls, which updateUI
 * repeats by type. The daily reward row works in two steps: its setter shows a loading button and
 * asks ServerDate for the date, then onDateGot or onDateError settles the button. While the reward
 * is not due, a countdown holds the button's label, and its end asks for the date again.
 */
#include "game/home/HomeScreenListItem.hpp"

#include "framework/controllers/ServerDate.hpp"
#include "framework/natives/Leaderboards.hpp"
#include "framework/natives/ads/AdManager.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "framework/utils/Countdown.hpp"
#include "framework/utils/Snippets.hpp"
#include "game/appdata/AppData.hpp"
#include "game/home/HomeArt.hpp"
#include "game/menus/ItemIcon.hpp"
#include "game/progress/PersistentData.hpp"
#include "game/songlist/InfoIcon.hpp"
#include "game/songlist/ShortButton.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/TextLabel.hpp"

HALCYON_REGISTER_CLASS(keyrush::HomeScreenListItem, "keyrush.display.ui.home::HomeScreenListItem")

namespace keyrush {

namespace {
constexpr double kIconX = 84.0;
constexpr double kTextX = 152.0;
// Title and subtitle wrap inside this width, so the text column runs from 152 to 482 on a row 720
// wide.
constexpr double kTextBox = 330.0;
constexpr double kButtonX = 596.0;
constexpr double kPlainLabelWidth = 250.0;
constexpr double kMsInDay = halcyon::TimeSpan::MILLISECONDS_IN_DAY;
} // namespace

HomeScreenListItem::HomeScreenListItem() {
    auto card = std::make_shared<platform::Bitmap>("keyrush.display.ui.HomeRowCard");
    card->setPosition(-24.0, -24.0); // the art has a 24-unit margin for its shadow
    addChild(card);

    icon = std::make_shared<InfoIcon>();
    icon->setName("icon");
    icon->setPosition(kIconX, HEIGHT / 2.0);
    addChild(icon);

    auto titleStyle = HomeArt::text(HomeArt::DISPLAY_FACE, 25.0, HomeArt::INK, true);
    titleStyle.boxWidth = kTextBox;
    titleStyle.wrap = true;
    title = std::make_shared<platform::TextLabel>(titleStyle);
    title->setName("title");
    title->setPosition(kTextX, 34.0);
    addChild(title);

    auto subtitleStyle = HomeArt::text(HomeArt::TEXT_FACE, 19.0, HomeArt::SOFT_INK, false);
    subtitleStyle.boxWidth = kTextBox;
    subtitleStyle.wrap = true;
    subtitle = std::make_shared<platform::TextLabel>(subtitleStyle);
    subtitle->setName("subtitle");
    subtitle->setPosition(kTextX, 84.0);
    // Stays hidden until setUpOnce gets a non-empty subtitle. The daily reward row passes none and
    // shows the reward's icon and amount in this space instead.
    subtitle->setVisible(false);
    addChild(subtitle);

    subIcon = std::make_shared<ItemIcon>();
    subIcon->setName("subIcon");
    subIcon->setScale(0.55);
    subIcon->setPosition(kTextX + 18.0, 104.0);
    subIcon->setVisible(false);
    addChild(subIcon);

    subIconAmount =
        std::make_shared<platform::TextLabel>(HomeArt::text(HomeArt::DISPLAY_FACE, 26.0, HomeArt::INK, true));
    subIconAmount->setName("subIconAmount");
    subIconAmount->setPosition(kTextX + 44.0, 87.0);
    subIconAmount->setVisible(false);
    addChild(subIconAmount);

    btnOption = std::make_shared<ShortButton>();
    btnOption->setName("btnOption");
    btnOption->setPosition(kButtonX, HEIGHT / 2.0);
    btnOption->originalScaleX = btnOption->scaleX();
    btnOption->originalScaleY = btnOption->scaleY();
    addChild(btnOption);

    // Leaves btnOption as the one child whose mouse handling is not switched off. The casts give
    // the braced list a single element type, without which the loop would not compile.
    for (const auto& part : {std::static_pointer_cast<platform::DisplayObject>(card),
                             std::static_pointer_cast<platform::DisplayObject>(icon),
                             std::static_pointer_cast<platform::DisplayObject>(title),
                             std::static_pointer_cast<platform::DisplayObject>(subtitle),
                             std::static_pointer_cast<platform::DisplayObject>(subIcon),
                             std::static_pointer_cast<platform::DisplayObject>(subIconAmount)}) {
        part->setMouseEnabled(false);
    }
}

// Defined here because the header only declares Countdown, and the unique_ptr member needs the
// complete type to delete it.
HomeScreenListItem::~HomeScreenListItem() = default;

// Returns true only for the call that sets the row up, with type doubling as the "already done"
// mark. A second setter of another kind would keep the old type, icon and title yet could still
// change the button, so a row keeps to one setter for life.
bool HomeScreenListItem::setUpOnce(const char* rowType, int iconLook, const std::string& titleText,
                                   const std::string& subtitleText) {
    if (type) {
        return false;
    }
    type = rowType;
    icon->setFrame(iconLook);
    title->setText(titleText);
    halcyon::Snippets::blitText(*title);
    if (!subtitleText.empty()) {
        setSubtitle(subtitleText);
        subtitle->setVisible(true);
    }
    return true;
}

void HomeScreenListItem::setSubtitle(const std::string& text) {
    if (subtitle->text() == text) {
        return;
    }
    subtitle->setText(text);
    halcyon::Snippets::blitText(*subtitle);
}

// Hides the price icon each time, so a caller that wants it must show it afterwards. A running
// countdown holds this same label, so stopCountdown has to come before a new text.
void HomeScreenListItem::setButton(int look, const std::string& text) {
    btnOption->setFrame(look);
    // A plain label has no pill to keep within: it may use the row's margin.
    const double box = look == ShortButton::LABEL ? kPlainLabelWidth : ShortButton::WIDTH;
    btnOption->label->setBoxWidth(box);
    // Half the box to the left keeps the label centred on the button: a box of 250 starts at -125.
    btnOption->label->setX(-box / 2.0);
    btnOption->label->setText(text);
    btnOption->icon->setVisible(false);
}

void HomeScreenListItem::stopCountdown() {
    if (countdown) {
        countdown->stop();
        countdown.reset();
    }
}

// Without an earlier bonus the reward is due at once. Otherwise a full day must have passed, the
// limit included: a difference of 86,400,000 ms is due, 86,399,999 is not, and a date before the
// last bonus gives a negative difference, so not due.
bool HomeScreenListItem::isDailyRewardAvailable(std::optional<std::int64_t> lastBonusDate,
                                                std::int64_t trustedDate) {
    return !lastBonusDate || static_cast<double>(trustedDate - *lastBonusDate) >= kMsInDay;
}

void HomeScreenListItem::setAsFreeCoinsBox() {
    if (setUpOnce(TYPE_FREE_COINS_BOX, InfoIcon::FREE, "Daily Reward: Free Coins!", "")) {
        const Price& reward = AppData::getInstance().dailyBonus;
        subIcon->setCurrency(reward.currency);
        subIcon->setVisible(true);
        subIconAmount->setText("x" + std::to_string(reward.value));
        halcyon::Snippets::blitText(*subIconAmount);
        subIconAmount->setVisible(true);
    }
    // The fetch comes last, so that an answer, however soon, finds the loading state already in
    // place and is not overwritten by it.
    stopCountdown();
    setButton(ShortButton::GREY, LOADING);
    setAlpha(0.8);
    halcyon::ServerDate::getInstance().fetch();
}

void HomeScreenListItem::onDateGot() {
    const auto trusted = halcyon::ServerDate::getInstance().dateMilliseconds();
    if (!trusted) {
        // An answer that held no date: the reward cannot be stamped, so it cannot be taken.
        onDateError();
        return;
    }
    stopCountdown();
    const auto last = PersistentData::getInstance().lastBonusDate();
    if (isDailyRewardAvailable(last, *trusted)) {
        setButton(ShortButton::PROMO, GET_IT);
        setAlpha(1.0);
        return;
    }
    setButton(ShortButton::GREY, "...");
    // last holds a value here, since a missing one counts as due and has returned above. With
    // 72,000,000 ms gone since the last bonus, 14,400,000 remain, which is four hours.
    const double remaining = kMsInDay - static_cast<double>(*trusted - *last);
    // The row owns the countdown, so a shared pointer in the callback would keep both alive for
    // ever. shared_from_this also requires that a shared_ptr already owns the row.
    std::weak_ptr<HomeScreenListItem> weak = std::static_pointer_cast<HomeScreenListItem>(shared_from_this());
    countdown = std::make_unique<halcyon::Countdown>(btnOption->label, halcyon::TimeSpan(remaining), [weak] {
        if (auto row = weak.lock()) {
            row->onCountdownEnd();
        }
    });
    countdown->start();
}

// Runs inside the countdown's own callback, so the finished countdown is left in place until the
// answer drops it. The reward is not granted on the timer's word: a fresh date decides.
void HomeScreenListItem::onCountdownEnd() {
    btnOption->label->setText(LOADING);
    halcyon::ServerDate::getInstance().fetch();
}

void HomeScreenListItem::onDateError() {
    stopCountdown();
    setButton(ShortButton::LABEL, NO_INTERNET);
    setAlpha(0.6);
}

// Checks in order whether the player is already unlocked, the item is missing, or it can be
// bought. Each path sets the subtitle again, because an earlier call may have left the "no videos"
// text there.
void HomeScreenListItem::setAsMusicPlayerBox() {
    setUpOnce(TYPE_SONG_PLAYER_BOX, InfoIcon::HEADPHONES, "Song Player", SONG_PLAYER_SUBTITLE);
    setAlpha(1.0);
    auto& progress = PersistentData::getInstance();
    const auto status = progress.getItemStatus(SONG_PLAYER_ITEM);
    if (status && status->unlocked) {
        setButton(ShortButton::DEFAULT, "OPEN");
        setSubtitle(SONG_PLAYER_SUBTITLE);
        return;
    }
    const auto item = AppData::getInstance().findItemById(SONG_PLAYER_ITEM);
    if (!item) {
        // A catalogue without the item offers no way to it.
        setButton(ShortButton::GREY, "LOCKED");
        setSubtitle(SONG_PLAYER_SUBTITLE);
        setAlpha(0.8);
        return;
    }
    const Price& price = item->price;
    const bool video = price.currency == Price::CURRENCY_TYPE_VIDEO;
    int watched = 0;
    if (video) {
        if (const auto videos = progress.getVideoCurrencyStatus(SONG_PLAYER_ITEM)) {
            watched = videos->videosWatched;
        }
    }
    if (!price.canPurchase(progress)) {
        setSubtitle(video ? NO_VIDEOS : SONG_PLAYER_SUBTITLE);
        setButton(ShortButton::GREY_BUY, "");
        setAlpha(0.8);
    } else {
        setSubtitle(SONG_PLAYER_SUBTITLE);
        setButton(ShortButton::BUY, "");
    }
    // Must follow setButton, which has just hidden the icon and emptied the label.
    btnOption->icon->setCurrency(price.currency);
    btnOption->icon->setVisible(true);
    // A video price counts down as videos are watched: a price of 5 with 2 watched shows 3. Other
    // currencies show the full price.
    btnOption->label->setText(std::to_string(video ? price.value - watched : price.value));
}

// Nothing here depends on the player's state, so even the button is set only on the first call and
// updateUI changes nothing.
void HomeScreenListItem::setAsTweetBox() {
    if (setUpOnce(TYPE_TWEET_BOX, InfoIcon::TWITTER, "Share on Twitter",
                  "Tell your friends about the game!")) {
        setButton(ShortButton::DEFAULT, "SHARE");
        halcyon::Snippets::blitText(*btnOption->label);
    }
}

void HomeScreenListItem::setAsGameCenterBox() {
    setUpOnce(TYPE_GAME_CENTER_BOX, InfoIcon::GAME_CENTER, "Online Ranking", NOT_SIGNED_IN);
    const bool signedIn = halcyon::Leaderboards::getInstance().signedIn;
    setSubtitle(signedIn ? SIGNED_IN : NOT_SIGNED_IN);
    setButton(signedIn ? ShortButton::DEFAULT : ShortButton::GREY, "OPEN");
    btnOption->setAlpha(signedIn ? 1.0 : 0.7);
}

// A row without a type, or with one not listed here, is left as it is. For the daily reward this
// means going back to the loading state and fetching the date anew.
void HomeScreenListItem::updateUI() {
    if (!type) {
        return;
    }
    const std::string& t = *type;
    if (t == TYPE_FREE_COINS_BOX) {
        setAsFreeCoinsBox();
    } else if (t == TYPE_SONG_PLAYER_BOX) {
        setAsMusicPlayerBox();
    } else if (t == TYPE_TWEET_BOX) {
        setAsTweetBox();
    } else if (t == TYPE_GAME_CENTER_BOX) {
        setAsGameCenterBox();
    }
}

} // namespace keyrush
