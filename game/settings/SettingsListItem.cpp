/*
 * Sets up one settings row for one kind of option. Each setAs method hands its type, texts and
 * icon look to show and the button's look, text and tap setting to setButton; the sound,
 * notifications, promotion and restore rows also depend on the app's current state. A row can
 * change kind, but setAsPromoBox hides the plain card and the icon, and only reset brings them
 * back, so a row that showed a promotion needs reset before it takes another kind.
 */
#include "game/settings/SettingsListItem.hpp"

#include "framework/display/ui/DialogStyle.hpp"
#include "framework/natives/Backendless.hpp"
#include "framework/natives/Leaderboards.hpp"
#include "framework/natives/Notifications.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "game/appdata/AppData.hpp"
#include "game/progress/JsonValues.hpp"
#include "game/progress/PersistentData.hpp"
#include "game/songplayer/ImageCache.hpp"
#include "game/sound/Store.hpp"

#include <algorithm>
#include <cctype>

HALCYON_REGISTER_CLASS(keyrush::SettingsListItem, "keyrush.display.ui.settings::SettingsListItem")

namespace keyrush {

namespace {
using halcyon::DialogStyle;

// A title or subtitle keeps clear of the button's column.
constexpr double kTextMaxWidth =
    SettingsListItem::BUTTON_X - LongButton::WIDTH / 2.0 - SettingsListItem::TITLE_X - 16.0;

platform::TextStyle titleStyle() {
    platform::TextStyle s;
    s.font = DialogStyle::DISPLAY_FACE;
    s.bold = true;
    s.size = 36.0;
    s.color = DialogStyle::INK;
    return s;
}

platform::TextStyle subtitleStyle() {
    platform::TextStyle s;
    s.font = DialogStyle::TEXT_FACE;
    s.size = 24.0;
    s.color = DialogStyle::SOFT_INK;
    return s;
}

// Text that fits ends at scale 1, so a row given a shorter text loses the shrink of the one
// before. With the limit at 624 - 112 - 160 - 16 = 336, a text 420 wide is drawn at 336 / 420 =
// 0.8. A width of 0 never reaches the division.
void fitWidth(platform::DisplayObject& text, double maxWidth) {
    text.setScale(1.0);
    const double width = text.contentBounds().width;
    text.setScale(width > maxWidth ? maxWidth / width : 1.0);
}

// The characters go through unsigned char because std::toupper is undefined for negative values
// other than EOF, which bytes above 127 become where char is signed.
std::string upperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}
} // namespace

SettingsListItem::SettingsListItem(std::shared_ptr<TextPictureCache> cache)
    : Clip(1) {
    card = std::make_shared<platform::Bitmap>("keyrush.display.ui.SettingsListItemCard");
    card->setName("card");
    card->setPosition(LEFT, 0.0);
    card->setMouseEnabled(false);
    addChild(card);
    promoCard = std::make_shared<platform::Bitmap>("keyrush.display.ui.SettingsListItemPromoCard");
    promoCard->setName("promoCard");
    promoCard->setPosition(LEFT, 0.0);
    promoCard->setMouseEnabled(false);
    promoCard->setVisible(false);
    addChild(promoCard);

    icon = std::make_shared<InfoIcon>();
    icon->setName("icon");
    icon->setPosition(LEFT + ICON_X, HEIGHT / 2.0);
    addChild(icon);

    title = std::make_shared<platform::TextLabel>(titleStyle());
    title->setName("title");
    title->setPosition(LEFT + TITLE_X, TITLE_Y);
    title->setMouseEnabled(false);
    addChild(title);
    subtitle = std::make_shared<platform::TextLabel>(subtitleStyle());
    subtitle->setName("subtitle");
    subtitle->setPosition(LEFT + TITLE_X, SUBTITLE_Y);
    subtitle->setMouseEnabled(false);
    addChild(subtitle);

    button = std::make_shared<LongButton>(std::move(cache));
    button->setName("button");
    // Puts the centre of the face, not the button's origin, on BUTTON_X: faceOffset is -28 * 2.5 =
    // -70, so the button sits at 624 + 70 = 694.
    button->setPosition(BUTTON_X - LongButton::faceOffset(), BUTTON_Y);
    addChild(button);
    setMouseEnabled(false);
}

void SettingsListItem::reset() {
    if (promoImage) {
        promoImage->setVisible(false);
    }
    promoCard->setVisible(false);
    card->setVisible(true);
    button->gotoAndStop(LongButton::DEFAULT);
    button->setMouseEnabled(true);
    icon->setVisible(true);
}

// Has to run before the inner icon is set, because setFrame puts the inner mark back to on. That
// is why the sound and notifications rows choose their mark after this call.
void SettingsListItem::show(const char* kind, std::string_view titleText, std::string_view subtitleText,
                            int iconLook) {
    type = kind;
    title->setText(std::string(titleText));
    subtitle->setText(std::string(subtitleText));
    icon->setFrame(iconLook);
    fitTexts();
}

// Needs another call whenever a text changes after show, since the subtitle's style and place and
// both scales follow from the measured widths.
void SettingsListItem::fitTexts() {
    fitWidth(*title, kTextMaxWidth);
    // A long subtitle (a promotion's description) takes two smaller lines instead of one tiny one.
    auto style = subtitleStyle();
    const bool wraps = [&] {
        // The unwrapped style goes on first, so a reused row drops the wrapping of its last
        // subtitle and is measured as one line.
        subtitle->setStyle(style);
        return subtitle->contentBounds().width > kTextMaxWidth;
    }();
    if (wraps) {
        style.size = 21.0;
        style.wrap = true;
        style.boxWidth = kTextMaxWidth;
        subtitle->setStyle(style);
    }
    subtitle->setY(wraps ? SUBTITLE_Y - 10.0 : SUBTITLE_Y);
    fitWidth(*subtitle, kTextMaxWidth);
}

// Writes the tap setting every time, so a row that was disabled takes taps again by default.
// setText also hides the price icon and puts the label back in its centred place.
void SettingsListItem::setButton(int look, std::string_view text, bool takesTaps) {
    button->gotoAndStop(look);
    button->setText(text);
    button->setMouseEnabled(takesTaps);
}

void SettingsListItem::setAsInfoBox() {
    show(TYPE_INFO_BOX, "App Info", "Player Id: " + PersistentData::getInstance().deviceId(), InfoIcon::INFO);
    // A label to look at, which still counts taps (the second one fetches gifts).
    setButton(LongButton::LABEL, "Version " + AppData::getInstance().versionCode);
}

void SettingsListItem::setAsStatsBox() {
    show(TYPE_STATS_BOX, "My Statistics", "Check out your progress!", InfoIcon::GRAPHIC);
    setButton(LongButton::DEFAULT, "OPEN");
}

void SettingsListItem::setAsFollowBox() {
    show(TYPE_FOLLOW, "Follow Us", "@" + AppData::getInstance().twitterUsername, InfoIcon::TWITTER);
    setButton(LongButton::DEFAULT, "FOLLOW");
}

void SettingsListItem::setAsPromoBox() {
    const auto& promo = AppData::getInstance().promo;
    show(TYPE_PROMO_BOX, promo ? promo->title : "", promo ? promo->description : "", InfoIcon::INFO);
    icon->setVisible(false);
    card->setVisible(false);
    promoCard->setVisible(true);
    // The picture is made once and then kept. While the cache has none, the icon's place stays
    // empty and the next call asks again.
    if (!promoImage) {
        if (auto picture = ImageCache::getInstance().getPromoIconBitmapData()) {
            promoImage = std::make_shared<platform::Bitmap>(picture);
            promoImage->setName("promoImage");
            promoImage->setMouseEnabled(false);
            addChild(promoImage);
        }
    }
    if (promoImage) {
        promoImage->setSmoothing(true);
        // The longer side is scaled to 96 and the picture centred on the icon's place: one of 192
        // by 128 gets scale 0.5 and goes to x = 116 - 48 = 68, y = 62 - 32 = 30. A width of zero
        // keeps scale 1 instead of dividing.
        const auto bounds = promoImage->contentBounds();
        const double scale =
            bounds.width > 0.0 ? PROMO_IMAGE_SIZE / std::max(bounds.width, bounds.height) : 1.0;
        promoImage->setScale(scale);
        promoImage->setPosition(LEFT + ICON_X - bounds.width * scale / 2.0,
                                HEIGHT / 2.0 - bounds.height * scale / 2.0);
        promoImage->setVisible(true);
    }
    setButton(LongButton::DEFAULT, upperCase(promo ? promo->label : ""));
}

void SettingsListItem::setAsShareBox() {
    show(TYPE_SHARE_BOX, "Share", "Tell all your friends!", InfoIcon::SHARE);
    setButton(LongButton::DEFAULT, "SHARE");
}

void SettingsListItem::setAsRateBox() {
    show(TYPE_RATE_BOX, "Rate the app", "Give us 5 stars! :)", InfoIcon::STAR);
    setButton(LongButton::DEFAULT, "RATE NOW");
}

void SettingsListItem::setAsSoundBox() {
    const bool on = Store::getInstance().audioEnabled();
    show(TYPE_SOUND_BOX, "Sound Effects", "Enable/disable sounds", InfoIcon::SOUND);
    icon->innerIcon->gotoAndStop(on ? InfoIcon::INNER_ON : InfoIcon::INNER_OFF);
    setButton(LongButton::DEFAULT, on ? "TURN OFF" : "TURN ON");
}

void SettingsListItem::setAsNotificationsBox() {
    const bool authorized = halcyon::Notifications::getInstance().authorized;
    const bool enabled = PersistentData::getInstance().notificationsEnabled();
    show(TYPE_NOTIFICATIONS_BOX, "Notifications", "Enable/disable notifications", InfoIcon::NOTIFICATIONS);
    icon->innerIcon->gotoAndStop(enabled && authorized ? InfoIcon::INNER_ON : InfoIcon::INNER_OFF);
    // Missing permission outweighs the player's own setting: the mark shows off and the button
    // takes no taps, even with notifications enabled in the saved data.
    if (!authorized) {
        subtitle->setText("Enable it on your device settings.");
        fitTexts();
        setButton(LongButton::LABEL, "Disabled", false);
        return;
    }
    setButton(LongButton::DEFAULT, enabled ? "TURN OFF" : "TURN ON");
}

// No service or no loaded copy counts as not ahead. The comparison is strict, so 500 notes in both
// places gives false and the row reads "UPDATED".
bool SettingsListItem::cloudCopyIsAhead() {
    if (!halcyon::Backendless::exists()) {
        return false;
    }
    const auto& copy = halcyon::Backendless::getInstance().loadedData;
    return copy &&
           json_values::count(*copy, "totalPlayerNotes") > PersistentData::getInstance().totalPlayerNotes();
}

void SettingsListItem::setAsRestoreProgressBox() {
    show(TYPE_RESTORE_PROGRESS, "Restore Progress", "Sync your game progress.", InfoIcon::GAME_CENTER);
    if (!halcyon::Leaderboards::getInstance().signedIn) {
        subtitle->setText("Not connected to Game Center.");
        fitTexts();
        setButton(LongButton::LABEL, "Not available", false);
        return;
    }
    if (!cloudCopyIsAhead()) {
        // setButton places the label afresh, so the shift that follows starts from -72.8 each time
        // and gives -84.8 however often the row is set.
        setButton(LongButton::SELECTED_WITH_CHECKMARK, "UPDATED");
        // Clear of the check mark at the face's right end.
        button->label->setX(button->label->x() - CHECKMARK_ROOM);
        return;
    }
    setButton(LongButton::DEFAULT, "RESTORE");
}

} // namespace keyrush
