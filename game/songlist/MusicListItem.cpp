/*
 * Fills and animates one recycled row of the song list. MusicRowFacts::of gathers the song,
 * instrument, title, album and number of a status, and setSong turns those facts, plus the videos
 * watched so far, into looks, texts and fading on the parts the constructor built. The same row
 * shows one song after another, so neither setSong nor setIdle relies on what it showed before.
 * Both settle whether the stars are visible before they set the texts, because the album's room
 * depends on it. tweenMusicIcons stands apart and sends the three hidden notes flying off the
 * button.
 */
#include "game/songlist/MusicListItem.hpp"

#include "framework/display/ui/DialogStyle.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "game/appdata/AppData.hpp"
#include "game/music/Song.hpp"
#include "game/progress/PersistentData.hpp"
#include "game/progress/SongStatus.hpp"
#include "platform/tween/TweenProperties.hpp"

#include <algorithm>

HALCYON_REGISTER_CLASS(keyrush::MusicListItem, "keyrush.display.ui.music::MusicListItem")

namespace keyrush {

namespace {
using halcyon::DialogStyle;

// The card's seams fall on whole pixels at the usual scales (1 and 45/32 pixels a unit), so
// the faded look shows no line where the pieces meet.
constexpr double kEdgeWidth = 40.0;
constexpr double kDiscoX = 92.0;
constexpr double kDiscoY = MusicListItem::HEIGHT / 2.0;
constexpr double kStarsX = 430.0;
constexpr double kStarsY = 90.0;
constexpr double kStarsScale = 0.36;
// Widths the texts keep to: a title longer than the row is drawn narrower rather than
// running under the button's column.
constexpr double kTitleMaxWidth = MusicListItem::LEFT + MusicListItem::WIDTH - MusicListItem::TITLE_X - 20.0;
// An album name keeps clear of the stars (unlocked rows) or of the button (locked ones).
constexpr double kSubtitleMaxWidthBesideStars = 200.0;
constexpr double kSubtitleMaxWidth = 360.0;

platform::TextStyle titleStyle() {
    platform::TextStyle s;
    s.font = DialogStyle::DISPLAY_FACE;
    s.bold = true;
    s.size = MusicListItem::TITLE_SIZE;
    s.color = DialogStyle::INK;
    return s;
}

platform::TextStyle subtitleStyle() {
    platform::TextStyle s;
    s.font = DialogStyle::TEXT_FACE;
    s.size = MusicListItem::SUBTITLE_SIZE;
    s.color = DialogStyle::SOFT_INK;
    return s;
}

// Shrinks the whole label when its text is too wide: 705 units of text in 564 units of room give a
// scale of 564 / 705 = 0.8. Otherwise the scale goes back to 1.0, which undoes the shrinking a
// recycled row may keep from its last text. A width of zero takes the 1.0 branch, so it is never a
// divisor.
void fitWidth(platform::DisplayObject& text, double maxWidth) {
    const double width = text.contentBounds().width;
    text.setScale(width > maxWidth ? maxWidth / width : 1.0);
}

std::shared_ptr<MusicIcon> makeMusicIcon(int look) {
    auto icon = std::make_shared<MusicIcon>();
    icon->setName("musicIcon" + std::to_string(look));
    icon->gotoAndStop(look);
    icon->setVisible(false);
    return icon;
}
} // namespace

// The status must not be null. When no song is found for its name, the album stays null too and
// price() returns none, so a locked row still gets a title and a button.
MusicRowFacts MusicRowFacts::of(const std::shared_ptr<SongStatus>& status) {
    const auto& appData = AppData::getInstance();
    MusicRowFacts facts;
    facts.status = status;
    facts.song = appData.findSongByName(status->songName);
    // Without an instrument the title has no bracketed name and price() falls back to the song's
    // own first price.
    if (appData.shouldGenerateSongsForEachInstrument && status->instrumentId) {
        facts.instrument = appData.findInstrumentById(*status->instrumentId);
    }
    facts.title = status->songName;
    if (facts.instrument) {
        facts.title += " (" + facts.instrument->name + ")";
    }
    // Album ids count from 1 and the vector from 0, so id 3 reads albums[2], while id 0 or an id
    // past the end leaves the album null and the subtitle empty. The pointer leads into AppData's
    // own vector and holds only as long as that vector is not changed.
    if (facts.song && facts.song->albumId >= 1 &&
        static_cast<std::size_t>(facts.song->albumId) <= appData.albums.size()) {
        facts.album = &appData.albums[static_cast<std::size_t>(facts.song->albumId - 1)];
    }
    facts.number = status->getID(appData);
    return facts;
}

// An empty result is an ordinary answer: setSong then shows the grey button instead of a price.
std::optional<Price> MusicRowFacts::price() const {
    if (!song) {
        return std::nullopt;
    }
    if (instrument) {
        return song->getPrice(*instrument, true);
    }
    if (song->price.empty()) {
        return std::nullopt;
    }
    return song->price.front();
}

MusicListItem::MusicListItem(std::shared_ptr<TextPictureCache> cache)
    : Clip(1) {
    bg = std::make_shared<platform::Container>();
    bg->setName("bg");
    bg->setPosition(LEFT, 0.0);
    bg->setMouseEnabled(false);
    bg->setMouseChildren(false);
    // Rounded ends drawn as pictures, the rest as one-colour fills (cheap even when faded).
    auto left = std::make_shared<platform::Bitmap>("keyrush.display.ui.MusicListItemEdgeLeft");
    auto body = std::make_shared<platform::Bitmap>("keyrush.display.ui.MusicListItemBody");
    // The card starts at 24, so its seams lie at 24 + 40 = 64 and 24 + 680 = 704 units, which at
    // 45/32 are pixels 90 and 990. Changing LEFT, WIDTH or the edge width moves them off whole
    // pixels.
    body->setX(kEdgeWidth);
    auto right = std::make_shared<platform::Bitmap>("keyrush.display.ui.MusicListItemEdgeRight");
    right->setX(WIDTH - kEdgeWidth);
    auto shadow = std::make_shared<platform::Bitmap>("keyrush.display.ui.MusicListItemShadow");
    shadow->setPosition(kEdgeWidth, HEIGHT);
    auto shadowBelow = std::make_shared<platform::Bitmap>("keyrush.display.ui.MusicListItemShadow");
    shadowBelow->setPosition(kEdgeWidth, HEIGHT + 4.0);
    shadowBelow->setScaleY(0.75);
    for (const auto& piece : {left, body, right, shadow, shadowBelow}) {
        bg->addChild(piece);
    }
    addChild(bg);

    miniDisco = platform::Bitmap::centredOnOrigin("keyrush.display.ui.MusicListItemDisco");
    miniDisco->setName("miniDisco");
    // centredOnOrigin has already offset the picture to centre it, so the place is added to that
    // offset; setting it outright would put the corner there instead.
    miniDisco->setPosition(miniDisco->x() + kDiscoX, miniDisco->y() + kDiscoY);
    addChild(miniDisco);

    numberIcon = std::make_shared<SongNumberIndicator>(cache);
    numberIcon->setName("numberIcon");
    numberIcon->setPosition(kDiscoX, kDiscoY);
    addChild(numberIcon);

    instrumentIcon = std::make_shared<InstrumentIcon>();
    instrumentIcon->setName("instrumentIcon");
    instrumentIcon->setPosition(kDiscoX + 34.0, kDiscoY + 34.0);
    addChild(instrumentIcon);

    title = std::make_shared<CachedTextLabel>(cache, titleStyle());
    title->setName("title");
    title->setPosition(TITLE_X, TITLE_Y);
    addChild(title);

    subtitle = std::make_shared<CachedTextLabel>(cache, subtitleStyle());
    subtitle->setName("subtitle");
    subtitle->setPosition(TITLE_X, SUBTITLE_Y);
    addChild(subtitle);

    starHud = std::make_shared<StarHud>();
    starHud->setName("starHud");
    starHud->setScale(kStarsScale);
    starHud->setPosition(kStarsX, kStarsY);
    addChild(starHud);

    button = std::make_shared<LongButton>(cache);
    button->setName("button");
    button->setPosition(BUTTON_X - LongButton::faceOffset(), BUTTON_Y);
    addChild(button);

    // The notes are added last so that they are drawn over the button they rise from.
    musicIcon1 = makeMusicIcon(1);
    musicIcon2 = makeMusicIcon(2);
    musicIcon3 = makeMusicIcon(3);
    for (const auto& icon : {musicIcon1, musicIcon2, musicIcon3}) {
        icon->setPosition(BUTTON_X, BUTTON_Y - 10.0);
        addChild(icon);
    }
    // Only the button takes taps.
    setMouseEnabled(false);
}

// Fades only the card, button and texts; the record, number, instrument and stars keep their full
// strength on a locked row.
void MusicListItem::setPartsAlpha(double alpha) {
    bg->setAlpha(alpha);
    button->setAlpha(alpha);
    title->setAlpha(alpha);
    subtitle->setAlpha(alpha);
}

// The size must be chosen before the text is measured by fitWidth. The length is counted in bytes,
// so a UTF-8 letter of two bytes counts twice; 37 bytes still take the large size and 38 the
// smaller.
void MusicListItem::setTitle(std::string_view text) {
    title->setSize(text.size() > LONG_TITLE ? LONG_TITLE_SIZE : TITLE_SIZE);
    title->setText(text);
    fitWidth(*title, kTitleMaxWidth);
}

// Reads whether the stars are visible, so callers must set that first; otherwise the album gets
// the room of the row's previous song. Text over 25 bytes is smaller and sits 2 units higher, at
// 68.
void MusicListItem::setSubtitle(std::string_view text) {
    const bool longText = text.size() > LONG_SUBTITLE;
    subtitle->setSize(longText ? LONG_SUBTITLE_SIZE : SUBTITLE_SIZE);
    subtitle->setY(longText ? SUBTITLE_Y - 2.0 : SUBTITLE_Y);
    subtitle->setText(text);
    fitWidth(*subtitle, starHud->visible() ? kSubtitleMaxWidthBesideStars : kSubtitleMaxWidth);
}

void MusicListItem::showStars(int stars) {
    // Rows are recycled while scrolling: the stars take their looks at once, without the
    // game's pop, and the count is then set on looks that already match.
    for (int i = 0; i < StarHud::STARS; ++i) {
        // Look 2 is an earned star and look 1 an empty one: with 2 stars, the first two take look
        // 2 and the rest look 1.
        starHud->star(i)->gotoAndStop(i < stars ? 2 : 1);
    }
    starHud->setValue(stars);
}

void MusicListItem::setSong(const std::shared_ptr<SongStatus>& status) {
    setSong(MusicRowFacts::of(status));
}

void MusicListItem::setSong(const MusicRowFacts& facts) {
    const SongStatus& status = *facts.status;
    // Only an unlocked row shows its stars (a locked one its price instead).
    starHud->setVisible(status.unlocked);
    // setIdle hides the button, so a row that last showed the closing message needs it turned on
    // again here.
    button->setVisible(true);
    numberIcon->setVisible(true);
    instrumentIcon->setVisible(true);

    if (facts.instrument) {
        instrumentIcon->gotoAndStop(facts.instrument->icon);
        instrumentIcon->setVisible(status.unlocked);
    } else {
        instrumentIcon->setVisible(false);
    }
    setTitle(facts.title);
    setSubtitle(facts.album != nullptr ? std::string_view(*facts.album) : std::string_view());
    numberIcon->setup(!status.unlocked, facts.number);

    if (status.unlocked) {
        showStars(status.stars());
        setPartsAlpha(1.0);
        button->gotoAndStop(LongButton::DEFAULT);
        button->setText("PLAY");
        return;
    }
    // Fading is the starting point for a locked row; it is lifted at the end only if the button
    // turns out to offer a purchase.
    setPartsAlpha(LOCKED_ALPHA);
    const std::optional<Price> price = facts.price();
    if (!price) {
        // Nothing to pay with: the row stays grey and says so.
        button->gotoAndStop(LongButton::GREY);
        button->setText("LOCKED!");
        return;
    }
    int videosWatched = 0;
    // Only a price in videos has progress to show; with no record for the song the count stays 0.
    if (price->currency == Price::CURRENCY_TYPE_VIDEO) {
        if (const auto video = PersistentData::getInstance().getVideoCurrencyStatus(status.songName)) {
            videosWatched = video->videosWatched;
        }
    }
    button->initWithPrice(*price, videosWatched);
    // initWithPrice picks the button's look, so this test must come after it. The BUY look brings
    // the row back to full strength, and the other looks leave it at 0.5.
    if (button->frame() == LongButton::BUY) {
        setPartsAlpha(1.0);
    }
}

// The closing row has no song behind it, so the padlock look is set directly, without a number.
void MusicListItem::setIdle() {
    starHud->setVisible(false);
    button->setVisible(false);
    numberIcon->gotoAndStop(SongNumberIndicator::LOCKED);
    instrumentIcon->setVisible(false);
    setPartsAlpha(LOCKED_ALPHA);
    setTitle(IDLE_TITLE);
    setSubtitle(IDLE_SUBTITLE);
}

void MusicListItem::tweenMusicIcons() {
    using A = halcyon::Animations;
    struct Flight {
        std::shared_ptr<MusicIcon> icon;
        double delay;
        double turn;
        double rise;
        double height;
    };
    // Each entry gives delay, turning time, rising time and height. The last flights end at 0.1 +
    // 0.9 = 1.0 and 0.2 + 0.8 = 1.0, in step with the list's SELECT_DELAY_MS of 1000; longer ones
    // would be cut off by the song loading.
    const Flight flights[] = {{musicIcon1, 0.05, 0.8, 0.8, 40.0},
                              {musicIcon2, 0.1, 0.9, 0.9, 70.0},
                              {musicIcon3, 0.2, 0.8, 0.8, 60.0}};
    auto& engine = A::engine();
    const auto rotation = platform::prop::rotation<platform::DisplayObject>();
    for (const auto& f : flights) {
        auto target = std::static_pointer_cast<platform::DisplayObject>(f.icon);
        std::weak_ptr<platform::DisplayObject> weak = target;
        // The end size is worked out from the note's present scale, so a note at 1.0 grows to 1.3.
        const double grown = f.icon->scaleX() * 1.3;
        engine.to(target, f.turn, {{rotation, 720.0}, {A::scaleX(), grown}, {A::scaleY(), grown}},
                  platform::TweenOptions{.delay = f.delay, .onStart = [weak] {
                                             // The note appears only once its delay is over, so it
                                             // does not sit on the button waiting. The callback
                                             // holds a weak pointer and so does not keep the note
                                             // alive by itself.
                                             if (auto icon = weak.lock()) {
                                                 icon->setVisible(true);
                                             }
                                         }});
        // A second tween on the same note is possible because it moves other properties, height
        // and alpha, with its own duration. From y 76 the second note rises by 70 to 6.
        engine.to(target, f.rise, {{A::y(), f.icon->y() - f.height}, {A::alpha(), 0.0}},
                  platform::TweenOptions{.delay = f.delay});
    }
}

} // namespace keyrush
