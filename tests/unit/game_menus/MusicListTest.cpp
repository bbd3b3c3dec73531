// The song list's rows, their prices and what tapping their buttons does, on the real screen
// over the shipped catalogue (prices changed where a case needs it).
#include "SongListHarness.hpp"

#include "framework/display/WindowLayout.hpp"
#include "framework/display/prototypes/ScrollList.hpp"
#include "game/config/AdLocations.hpp"
#include "game/config/UISounds.hpp"
#include "game/menus/ItemIcon.hpp"

namespace keyrush::testing {
namespace {

constexpr const char* kLockedSong = "Frere Jacques"; // the third row: on screen at rest

// What the player owns when a case begins. A case names just the fields it needs, and the others
// keep these defaults.
struct Balances {
    int coins = 0;
    int notes = 0;
    int stars = 0; // earned on the start song (at most 5) and Twinkle
    bool videoReady = false;
    int videosWatched = 0;
};

// Hands out stars song by song in status order, filling one song before it goes to the next. With
// 9 stars the first song gets 5 and the second 4, and the loop stops at zero. Stars beyond what
// all songs can hold are dropped.
void earnStars(PersistentData& progress, int stars) {
    const auto& statuses = progress.getArrayfiedSongStatuses();
    for (std::size_t i = 0; i < statuses.size() && stars > 0; ++i) {
        const int here = std::min(stars, SongStatus::MAX_STARS);
        progress.setSongStatus(100, here, statuses[i]->songName, "");
        stars -= here;
    }
}

class MusicListTest : public SongListHarness {
protected:
    // Sets everything a locked row's look and tap depend on. The tests call it before openList, so
    // that the rows are built from these values and need no refresh.
    void priceAndBalances(const std::vector<Price>& price, const Balances& b) {
        song(kLockedSong)->setPrice(price);
        progress().setPlayerCoins(b.coins);
        progress().setPlayerNotes(b.notes);
        earnStars(progress(), b.stars);
        setVideoReady(b.videoReady);
        // With zero no video status is written, and the song stays as a fresh progress has it.
        if (b.videosWatched > 0) {
            progress().setVideoCurrencyStatus(kLockedSong, b.videosWatched);
        }
    }
};

// --- How a locked row looks for its price --------------------------------------------------

struct LookCase {
    // Becomes part of the test's name through the generator at the end of the suite, so it must be
    // unique there and hold letters, digits or underscores only.
    const char* label;
    // The first number of a price selects the currency and the second is the amount. In the cases
    // below 1 stands for coins, 2 for notes, 3 for stars, 4 for the bonus wheel and 5 for videos.
    std::vector<Price> price;
    Balances balances;
    int look;
    const char* text;
    double alpha; // of background, button, title and subtitle
    int iconLook; // 0: no icon shown
    int digits;   // of the number on the button, for the centring rule (0: none)
};

// Takes the row set-up from the fixture and the case from the parameter interface, so one test
// body runs once for each LookCase.
class RowLookTest : public MusicListTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(RowLookTest, ShowsThePriceInItsLook) {
    const LookCase& c = GetParam();
    priceAndBalances(c.price, c.balances);
    auto screen = openList();
    auto item = row(*screen, kLockedSong);
    ASSERT_NE(item, nullptr);
    const auto& button = *item->button;
    EXPECT_EQ(button.frame(), c.look);
    EXPECT_EQ(button.label->text(), c.text);
    // The four parts have different types, so they are looked at through their common base. All
    // must carry the same alpha, or a row that cannot be bought would be dimmed in patches.
    for (const platform::DisplayObject* part :
         {static_cast<platform::DisplayObject*>(item->bg.get()),
          static_cast<platform::DisplayObject*>(item->button.get()),
          static_cast<platform::DisplayObject*>(item->title.get()),
          static_cast<platform::DisplayObject*>(item->subtitle.get())}) {
        EXPECT_DOUBLE_EQ(part->alpha(), c.alpha) << part->name();
    }
    EXPECT_FALSE(item->starHud->visible()) << "a locked row shows its price, not stars";
    EXPECT_EQ(item->numberIcon->frame(), SongNumberIndicator::LOCKED);
    EXPECT_EQ(button.icon->visible(), c.iconLook != 0);
    // The icon's frame means nothing while the icon is hidden, so it is compared only when the
    // case expects one.
    if (c.iconLook != 0) {
        EXPECT_EQ(button.icon->frame(), c.iconLook);
    }
    if (c.digits > 0) {
        // For each digit fewer than PRICE_DIGITS the icon moves 3 units right and the text's right
        // edge 3 units left, which keeps the pair centred. With more digits the value turns
        // negative and both move outwards.
        const int shorter = LongButton::PRICE_DIGITS - c.digits;
        // The text ends at the right of its box, which holds all of it.
        const double boxRight = button.label->x() + button.label->style().boxWidth / LongButton::SCALE;
        EXPECT_NEAR(boxRight, LongButton::PRICE_LABEL_X - 3.0 * shorter + LongButton::PRICE_LABEL_BOX, 1e-9);
        // The natural width is that of the text without a box, so a smaller box would squeeze or
        // cut the number. The tiny addend absorbs rounding.
        EXPECT_GE(button.label->style().boxWidth + 1e-9, button.label->naturalWidth());
        // Up to three digits the box also starts at a fixed place. Longer numbers may widen it to
        // the left, so for them only the right edge is checked.
        if (c.digits <= 3) {
            EXPECT_DOUBLE_EQ(button.label->x(), LongButton::PRICE_LABEL_X - 3.0 * shorter);
        }
        // The icon's x is its centre, so half its width is taken off to compare left edges.
        EXPECT_DOUBLE_EQ(button.icon->x() - LongButton::PRICE_ICON_WIDTH / 2.0,
                         LongButton::PRICE_ICON_X + 3.0 * shorter);
    }
}

// Most currencies come in pairs around the limit: 150 coins buy a song for 150, and 149 do not. A
// star price stays grey even with 9 stars against 6, although tapping it would unlock the song, as
// the tap cases show. A video price shows what is left, so 3 with 1 watched reads "x 2". The bonus
// wheel has no number, and its zero digits skip the placement checks.
INSTANTIATE_TEST_SUITE_P(
    Prices, RowLookTest,
    ::testing::Values(
        LookCase{"StarsEnoughStillGreyBuy",
                 {Price(3, 6)},
                 {.stars = 9},
                 LongButton::GREY_BUY,
                 "x 6",
                 0.5,
                 ItemIcon::STAR,
                 1},
        LookCase{"CoinsExactlyThePrice",
                 {Price(1, 150)},
                 {.coins = 150},
                 LongButton::BUY,
                 "x 150",
                 1.0,
                 ItemIcon::COIN,
                 3},
        LookCase{"CoinsOneShort",
                 {Price(1, 150)},
                 {.coins = 149},
                 LongButton::GREY_BUY,
                 "x 150",
                 0.5,
                 ItemIcon::COIN,
                 3},
        LookCase{"NotesExactlyThePrice",
                 {Price(2, 200)},
                 {.notes = 200},
                 LongButton::BUY,
                 "x 200",
                 1.0,
                 ItemIcon::NOTE,
                 3},
        LookCase{"NotesShort",
                 {Price(2, 200)},
                 {.notes = 199, .stars = 0},
                 LongButton::GREY_BUY,
                 "x 200",
                 0.5,
                 ItemIcon::NOTE,
                 3},
        LookCase{"ThreeVideosOneWatched",
                 {Price(5, 3)},
                 {.videoReady = true, .videosWatched = 1},
                 LongButton::BUY,
                 "x 2",
                 1.0,
                 ItemIcon::VIDEO,
                 1},
        LookCase{"VideoPriceNoVideoReady",
                 {Price(5, 3)},
                 {.videoReady = false, .videosWatched = 1},
                 LongButton::GREY_BUY,
                 "x 2",
                 0.5,
                 ItemIcon::VIDEO,
                 1},
        LookCase{"SixDigitPrice",
                 {Price(1, 123456)},
                 {.coins = 5},
                 LongButton::GREY_BUY,
                 "x 123456",
                 0.5,
                 ItemIcon::COIN,
                 6},
        LookCase{"BonusWheelSong", {Price(4, 0)}, {.coins = 9999}, LongButton::GREY, "LOCKED!", 0.5, 0, 0}),
    [](const auto& p) { return std::string(p.param.label); });

TEST_F(MusicListTest, AnUnlockedRowShowsItsNumberStarsAndPlay) {
    // The stars are set before the list opens, so the row has them when it is first filled.
    progress().setSongStatus(500, 3, "Ode to Joy", "");
    auto screen = openList();
    auto item = row(*screen, "Ode to Joy");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->title->text(), "Ode to Joy");
    EXPECT_EQ(item->subtitle->text(), "First Steps");
    EXPECT_EQ(item->numberIcon->frame(), SongNumberIndicator::NUMBER);
    EXPECT_EQ(item->numberIcon->label->text(), "1");
    EXPECT_TRUE(item->starHud->visible());
    EXPECT_EQ(item->starHud->value(), 3);
    // Stars are indexed from 0, so with 3 earned index 2 is the last lit one, in frame 2, and
    // index 3 the first empty one, in frame 1.
    EXPECT_EQ(item->starHud->star(2)->frame(), 2);
    EXPECT_EQ(item->starHud->star(3)->frame(), 1);
    EXPECT_EQ(item->button->frame(), LongButton::DEFAULT);
    EXPECT_EQ(item->button->label->text(), "PLAY");
    EXPECT_FALSE(item->instrumentIcon->visible()) << "one row per song: no instrument";
    EXPECT_DOUBLE_EQ(item->bg->alpha(), 1.0);
    for (const auto& icon : {item->musicIcon1, item->musicIcon2, item->musicIcon3}) {
        EXPECT_FALSE(icon->visible());
    }
    // The notes are hidden but already carry their own pictures, ready for the flight that a tap
    // on PLAY starts.
    EXPECT_EQ(item->musicIcon2->frame(), 2);
    EXPECT_EQ(item->musicIcon3->frame(), 3);
}

// --- What tapping a locked row's button does -----------------------------------------------

struct TapCase {
    const char* label;
    std::vector<Price> price;
    Balances balances;
    bool unlocks;
    // Both balances are given for every case, so a purchase that took the wrong currency, or took
    // from both, would show.
    int coinsAfter;
    int notesAfter;
    const char* sound; // nullptr: none
    // With nullptr the tap must open no alert, and the message and icon fields are then not looked
    // at.
    const char* alertTitle;
    std::string alertMessage; // as written, before the alert's capitals
    bool alertIcon;
};

// Wraps the words that the alert sets off in colour, so that the expected messages below stay
// readable.
std::string normal(const std::string& text) {
    return "<font color='#FF6F61'>" + text + "</font>";
}

class RowTapTest : public MusicListTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(RowTapTest, UnlocksBuysOrExplains) {
    const TapCase& c = GetParam();
    priceAndBalances(c.price, c.balances);
    // Read after priceAndBalances, because that call is what earns the stars.
    const int starsBefore = progress().getAmountOfUnlockedStars();
    auto screen = openList();
    auto item = row(*screen, kLockedSong);
    ASSERT_NE(item, nullptr);
    // Opening the list may have made sounds of its own, and the comparison below is meant for the
    // tap alone.
    sounds->played.clear();
    tap(item->button);
    // Half a second lets an alert come in and the row take its new look before anything is read.
    frames(30);

    EXPECT_EQ(progress().getSongStatus(kLockedSong, "")->unlocked, c.unlocks);
    EXPECT_EQ(progress().playerCoins(), c.coinsAfter);
    EXPECT_EQ(progress().playerNotes(), c.notesAfter);
    EXPECT_EQ(progress().getAmountOfUnlockedStars(), starsBefore) << "stars are never spent";
    if (c.sound != nullptr) {
        // Comparing the whole list also fails when the right sound is played twice or another one
        // follows it.
        EXPECT_EQ(sounds->played, std::vector<std::string>{c.sound});
    } else {
        // The text after the check is evaluated only when the check fails, and then the list has a
        // front element.
        EXPECT_TRUE(sounds->played.empty()) << sounds->played.front();
    }
    auto alert = shownDialog<halcyon::AlertDialog>();
    if (c.alertTitle == nullptr) {
        EXPECT_EQ(alert, nullptr);
    } else {
        // Stops here on a missing alert, since the lines below read through the pointer.
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->txtTitle->text(), halcyon::AlertDialog::toUpper(c.alertTitle));
        EXPECT_EQ(alert->txtMessage->text(), halcyon::AlertDialog::toUpper(c.alertMessage));
        // An alert without an icon and one whose icon is hidden both count as showing none.
        EXPECT_EQ(alert->icon != nullptr && alert->icon->visible(), c.alertIcon);
    }
    // The row shows what the tap came to.
    if (c.unlocks) {
        // The item was fetched before the tap, so this also shows that the unlocked song is
        // redrawn in the row it already had.
        EXPECT_EQ(item->button->label->text(), "PLAY");
        EXPECT_EQ(item->numberIcon->frame(), SongNumberIndicator::NUMBER);
    }
}

// The short cases hold plenty of the other currency, for example 900 notes beside 149 coins, to
// show that it is neither accepted nor touched. NotesPaid leaves 250 - 200 = 50 notes and all 7
// coins. Stars unlock without a sound or an alert. A song with an empty price list still explains
// itself, with a title and message of its own and no icon.
INSTANTIATE_TEST_SUITE_P(
    Currencies, RowTapTest,
    ::testing::Values(TapCase{"EnoughStarsUnlockSilently",
                              {Price(3, 6)},
                              {.stars = 6},
                              true,
                              0,
                              0,
                              nullptr,
                              nullptr,
                              "",
                              false},
                      TapCase{"TooFewStars",
                              {Price(3, 6)},
                              {.stars = 5},
                              false,
                              0,
                              0,
                              UISounds::LOCKED,
                              "Locked!",
                              "Get " + normal("6 stars") + " to unlock it!",
                              true},
                      TapCase{"CoinsExactlyThePriceLeaveNone",
                              {Price(1, 150)},
                              {.coins = 150},
                              true,
                              0,
                              0,
                              UISounds::BUY,
                              nullptr,
                              "",
                              false},
                      TapCase{"CoinsOneShort",
                              {Price(1, 150)},
                              {.coins = 149, .notes = 900},
                              false,
                              149,
                              900,
                              UISounds::LOCKED,
                              "Not Enough!",
                              "You haven\u00B4t got enough " + normal("coins") + " to purchase this song!",
                              true},
                      TapCase{"NotesPaid",
                              {Price(2, 200)},
                              {.coins = 7, .notes = 250},
                              true,
                              7,
                              50,
                              UISounds::BUY,
                              nullptr,
                              "",
                              false},
                      TapCase{"NotesShort",
                              {Price(2, 200)},
                              {.coins = 900, .notes = 199},
                              false,
                              900,
                              199,
                              UISounds::LOCKED,
                              "Not Enough!",
                              "You haven\u00B4t got enough " + normal("notes") + " to purchase this song!",
                              true},
                      TapCase{"BonusWheelSong",
                              {Price(4, 0)},
                              {.coins = 900},
                              false,
                              900,
                              0,
                              UISounds::LOCKED,
                              "Locked!",
                              "You can unlock this song on the bonus wheel!",
                              true},
                      TapCase{"VideoPriceWithoutAVideo",
                              {Price(5, 2)},
                              {},
                              false,
                              0,
                              0,
                              UISounds::LOCKED,
                              "No Video!",
                              "There are no videos available at this time. Try again\nlater!",
                              true},
                      TapCase{"NoPriceAtAll",
                              {},
                              {.coins = 900},
                              false,
                              900,
                              0,
                              UISounds::LOCKED,
                              "Locked",
                              "This song is locked!",
                              false}),
    [](const auto& p) { return std::string(p.param.label); });

TEST_F(MusicListTest, AVideoPriceWithAVideoReadyAsksAndYesShowsTheVideo) {
    // Two of the three videos are still to be watched, so the row can be tapped but the song is
    // not yet earned.
    priceAndBalances({Price(5, 3)}, {.videoReady = true, .videosWatched = 1});
    auto screen = openList();
    auto item = row(*screen, kLockedSong);
    ASSERT_NE(item, nullptr);
    // Opening the list may itself play a note, so the tap is measured as a difference of one.
    const int notesBefore = melodyNotes;
    tap(item->button);
    frames(30);
    EXPECT_EQ(melodyNotes, notesBefore + 1) << "a note of the menu melody";
    EXPECT_TRUE(sounds->played.empty());
    // Place and song are noted before the question is answered. They are what links a video's
    // later outcome to the song that was tapped.
    EXPECT_EQ(halcyon::AdManager::getInstance().videoAdLocation, AdLocations::ITEM);
    ASSERT_NE(Store::getInstance().targetVideoCurrencyStatus, nullptr);
    EXPECT_EQ(Store::getInstance().targetVideoCurrencyStatus->id, kLockedSong);
    auto ask = shownDialog<halcyon::TwoWayChoiceDialog>();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->txtTitle->text(), "VIDEO");
    EXPECT_EQ(ask->txtMessage->text(),
              halcyon::AlertDialog::toUpper(
                  "Watch a video to unlock \nthis song for <font color='#F5B700'>free?</font>\n"));
    EXPECT_FALSE(progress().getSongStatus(kLockedSong, "")->unlocked) << "the video's outcome unlocks it";
    tap(ask->btnYes);
    // The network merely counts requests, so this proves that Yes leads to exactly one video, and
    // not what watching it brings.
    frames(5);
    EXPECT_EQ(network->shown, 1);
}

// --- Rows, titles and the closing row ------------------------------------------------------

TEST_F(MusicListTest, NStatusesGiveNPlusOneRowsAndTheLastIsTheClosingRowWithoutAButton) {
    auto screen = openList();
    // Row indices 0 to n - 1 are songs and index n is the closing row, which has no status behind
    // it.
    const int n = static_cast<int>(progress().getArrayfiedSongStatuses().size());
    ASSERT_EQ(n, static_cast<int>(AppData::getInstance().songs.size()));
    ASSERT_GT(n, MusicList::SLOTS) << "enough songs for the rows to recycle";
    EXPECT_EQ(screen->list->amountOfItems, n + 1);
    EXPECT_EQ(screen->list->customHeight,
              static_cast<int>(MusicListItem::PITCH * (n + 1) + MusicList::ROWS_TOP));
    const auto& list = *screen->list;
    // The list's y falls as it scrolls down, and this is the y at which its last unit meets the
    // window's bottom. With a window at 0 that is 900 high and a list of 2000, it would be 0 -
    // (2000 - 900) = -1100.
    const double end = list.viewPort.y - (list.customHeight - list.viewPort.height);
    // One drag may not reach the end, so it is repeated until the list is within half a unit. The
    // limit of ten keeps a list that does not move from looping forever.
    for (int i = 0; i < 10 && list.y() > end + 0.5; ++i) {
        drag(-3000.0); // towards the end
    }
    auto closing = screen->list->slotShowing(n);
    ASSERT_NE(closing, nullptr) << "the closing row has scrolled in";
    EXPECT_EQ(closing->title->text(), "More songs coming soon...");
    EXPECT_EQ(closing->subtitle->text(), "Stay tuned!");
    EXPECT_FALSE(closing->button->visible());
    EXPECT_FALSE(closing->starHud->visible());
    EXPECT_EQ(closing->numberIcon->frame(), SongNumberIndicator::LOCKED);
    EXPECT_DOUBLE_EQ(closing->bg->alpha(), 0.5);
    // Its place on screen clears the tab bar, and a tap where a button would be does nothing.
    const auto bounds = closing->boundsIn(nullptr);
    // The row's drawn bottom may reach up to 20 units into the bar's bounds and still pass.
    EXPECT_LT(bounds.y + MusicListItem::HEIGHT, screen->bottomBar->boundsIn(nullptr).y + 20.0);
    sounds->played.clear();
    // The hidden button cannot be relied on for bounds, so the point is worked out from the row's
    // place and the button's offsets.
    tapAt({MusicListItem::BUTTON_X, bounds.y + MusicListItem::BUTTON_Y});
    frames(10);
    EXPECT_TRUE(sounds->played.empty());
    EXPECT_EQ(shownDialog<halcyon::AlertDialog>(), nullptr);
    // No slot ever shows a row outside the data.
    for (int i = 0; i < MusicList::SLOTS; ++i) {
        // Recycling moves slots to new rows during the drags, and an index outside 0 to n would
        // read past the statuses.
        EXPECT_GE(screen->list->slotId(i), 0);
        EXPECT_LE(screen->list->slotId(i), n);
    }
}

TEST_F(MusicListTest, TitleAndSubtitleSizesFollowTheirLengths) {
    struct Case {
        std::string title;
        std::string album;
        double titleSize;
        double subtitleSize;
        double subtitleY;
    };
    // The lengths sit on both sides of each limit. A title of 37 characters keeps size 36 and one
    // of 38 drops to 34. An album of 25 keeps 24 and one of 26 drops to 22, and the smaller
    // subtitle also moves up by 2 units.
    const std::vector<Case> cases = {
        {std::string(37, 'a'), std::string(25, 'b'), 36.0, 24.0, MusicListItem::SUBTITLE_Y},
        {std::string(38, 'a'), std::string(26, 'b'), 34.0, 22.0, MusicListItem::SUBTITLE_Y - 2.0},
        {"Ode to Joy", "First Steps", 36.0, 24.0, MusicListItem::SUBTITLE_Y},
    };
    for (const auto& c : cases) {
        reloadCatalogue([&](nlohmann::ordered_json& doc) {
            doc["settings"]["albums"][0] = c.album;
            doc["songs"]["odeToJoy"]["name"] = c.title;
            // The start song is named by its title, so it has to be renamed together with the song
            // or it would match none.
            doc["settings"]["startSong"] = c.title;
        });
        auto screen = openList();
        auto item = screen->list->slotShowing(0);
        ASSERT_NE(item, nullptr);
        SCOPED_TRACE(c.title);
        EXPECT_EQ(item->title->text(), c.title);
        EXPECT_DOUBLE_EQ(item->title->style().size, c.titleSize);
        EXPECT_EQ(item->subtitle->text(), c.album);
        EXPECT_DOUBLE_EQ(item->subtitle->style().size, c.subtitleSize);
        EXPECT_DOUBLE_EQ(item->subtitle->y(), c.subtitleY);
        // However long, a title stays left of the row's right edge.
        const auto bounds = item->title->boundsIn(item.get());
        EXPECT_LE(bounds.x + bounds.width, MusicListItem::LEFT + MusicListItem::WIDTH);
    }
}

TEST_F(MusicListTest, OneRowPerSongAndInstrumentNamesTheInstrumentAndShowsItsIconOnlyWhenUnlocked) {
    reloadCatalogue([](nlohmann::ordered_json& doc) {
        doc["settings"]["shouldGenerateSongsForEachInstrument"] = true;
        // Every song gets the same five prices, 100 to 104, in order. The number on a button then
        // tells which entry of the list was used.
        for (auto& [key, s] : doc["songs"].items()) {
            s["price"] = nlohmann::ordered_json::array();
            for (int i = 0; i < 5; ++i) {
                s["price"].push_back({{"currency", "coins"}, {"value", 100 + i}});
            }
        }
    });
    // Comes after the reload, so that the unlock is made on statuses kept per instrument. Only the
    // piano row of this song opens, and the music box row next to it stays locked.
    progress().unlockSong("Ode to Joy", "piano");
    const auto& appData = AppData::getInstance();
    const int n = static_cast<int>(progress().getArrayfiedSongStatuses().size());
    // The statuses are songs times instruments, so with 10 songs and 5 instruments there would be
    // 50, and the list would have 51 rows.
    ASSERT_EQ(n, static_cast<int>(appData.songs.size() * appData.instruments.size()));
    auto screen = openList();
    EXPECT_EQ(screen->list->amountOfItems, n + 1);
    auto first = screen->list->slotShowing(0);
    auto second = screen->list->slotShowing(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->title->text(), "Ode to Joy (Grand Piano)");
    EXPECT_TRUE(first->instrumentIcon->visible());
    EXPECT_EQ(first->instrumentIcon->frame(), 1);
    EXPECT_EQ(second->title->text(), "Ode to Joy (Music Box)");
    EXPECT_FALSE(second->instrumentIcon->visible()) << "locked";
    // The picture is set even while the icon is hidden, so a row that is unlocked later needs only
    // to show it.
    EXPECT_EQ(second->instrumentIcon->frame(), 2);
    // The second row belongs to the second instrument, so it takes the price at index 1, which is
    // 100 + 1.
    EXPECT_EQ(second->button->label->text(), "x 101") << "the price of the row's instrument";
    // The number counts rows and not songs, as both of these rows belong to the first song.
    EXPECT_EQ(second->numberIcon->label->text(), "2");
}

// --- Playing a song ------------------------------------------------------------------------

TEST_F(MusicListTest, AnUnlockedRowPlaysSelectStopsInputFliesItsNotesAndChoosesTheSongAfterASecond) {
    auto screen = openList();
    std::vector<std::pair<std::string, std::string>> chosen;
    // Collects every call instead of starting a game, so the test can tell both when the song is
    // chosen and that it is chosen once.
    screen->list->onSongChosen = [&](const std::shared_ptr<Song>& s, const std::string& instrument) {
        chosen.emplace_back(s->name, instrument);
    };
    auto item = row(*screen, "Ode to Joy");
    ASSERT_NE(item, nullptr);
    const auto b = item->button->boundsIn(nullptr);
    const platform::Point centre{b.x + b.width / 2.0, b.y + b.height / 2.0};
    // Press and release are sent by hand with a frame between them, because tap sends both at once
    // and the pressed look would be missed.
    input->mouseDown(centre);
    frames(1);
    EXPECT_DOUBLE_EQ(item->button->scaleX(), LongButton::SCALE * 0.85) << "pressed look";
    input->mouseUp(centre);
    frames(1);
    EXPECT_DOUBLE_EQ(item->button->scaleX(), LongButton::SCALE);
    EXPECT_EQ(sounds->played, std::vector<std::string>{UISounds::SELECT});
    // The list is switched off right at the tap, long before the song is chosen, so a second tap
    // cannot start another song meanwhile.
    EXPECT_FALSE(screen->list->active);
    frames(15);
    EXPECT_TRUE(item->musicIcon1->visible());
    EXPECT_TRUE(item->musicIcon3->visible());
    // About a quarter of a second in, the notes are under way: partly faded and already turning.
    EXPECT_LT(item->musicIcon1->alpha(), 1.0);
    EXPECT_GT(item->musicIcon1->rotation(), 0.0);
    // Nothing else takes input now: another row's tap is ignored.
    sounds->played.clear();
    tap(row(*screen, kLockedSong)->button);
    EXPECT_TRUE(sounds->played.empty());
    EXPECT_TRUE(chosen.empty()) << "not before a second has passed";
    // Since the release 1 + 15 + 1 = 17 frames have run, the last one inside tap. Fifty more make
    // 67, just past the 60 of one second.
    frames(50);
    ASSERT_EQ(chosen.size(), 1U);
    EXPECT_EQ(chosen[0].first, "Ode to Joy");
    // The instrument is empty because this catalogue has one row per song.
    EXPECT_EQ(chosen[0].second, "");
    // 720 degrees are two full turns, so the flight has ended and the values no longer change.
    EXPECT_NEAR(item->musicIcon1->rotation(), 720.0, 1e-6);
    // y grows downwards, so the note that rose 70 units stands 30 above the one that rose 40.
    EXPECT_NEAR(item->musicIcon2->y(), item->musicIcon1->y() - 30.0, 1e-6) << "risen 70 against 40";
    EXPECT_DOUBLE_EQ(item->musicIcon3->alpha(), 0.0);
}

// --- Keeping the scroll position -----------------------------------------------------------

TEST_F(MusicListTest, TheScrollPositionSurvivesLeavingTheScreenAndARestart) {
    auto screen = openList();
    drag(-400.0);
    const double y = screen->list->y();
    ASSERT_LT(y, -300.0) << "scrolled about halfway";
    // After recycling slot i no longer has to show row i, so the row of each slot is recorded and
    // compared slot by slot.
    std::vector<int> ids;
    for (int i = 0; i < MusicList::SLOTS; ++i) {
        ids.push_back(screen->list->slotId(i));
    }
    const int top = screen->list->topLineTotal;
    ASSERT_GT(top, 0) << "rows were recycled";
    // Compares a newly built list with the values recorded above: the position, the top row, the
    // row in each slot and the title at the top. Any of these alone could be right while the
    // others had been lost.
    const auto expectSame = [&](const MusicScreen& again, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_DOUBLE_EQ(again.list->y(), y);
        EXPECT_EQ(again.list->topLineTotal, top);
        for (int i = 0; i < MusicList::SLOTS; ++i) {
            EXPECT_EQ(again.list->slotId(i), ids[static_cast<std::size_t>(i)]) << "slot " << i;
            // A row's place depends on its index alone and not on the slot that draws it.
            EXPECT_DOUBLE_EQ(again.list->slot(i)->y(),
                             MusicList::ROWS_TOP + MusicListItem::PITCH * ids[static_cast<std::size_t>(i)]);
        }
        auto shown = again.list->slotShowing(top);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->title->text(),
                  progress().getArrayfiedSongStatuses()[static_cast<std::size_t>(top)]->songName);
    };

    // Going to another screen is what makes the list write its position into the progress.
    open<SecondMenuScreen>();
    const auto& saved = progress().musicListScrollData();
    ASSERT_TRUE(saved.is_object());
    EXPECT_DOUBLE_EQ(saved["y"].get<double>(), y);
    EXPECT_EQ(saved["topLineTotal"], top);
    // The record keeps one entry per slot, named card and the slot's index, with the row that the
    // slot was showing.
    EXPECT_EQ(saved["card8"], ids[8]);
    auto back = openList();
    expectSame(*back, "after leaving");

    // A restart: nothing in memory, the record read back from the store.
    open<SecondMenuScreen>();
    // The screen was left first, so the record is already stored when the copy in memory is
    // dropped. Otherwise the list could come back from memory, and the stored record would go
    // untested.
    halcyon::ScrollListStateHolder::getInstance().displayState.reset();
    progress().loadGameState();
    auto restarted = openList();
    expectSame(*restarted, "after a restart");
}

TEST_F(MusicListTest, AResizedWindowKeepsTheListScrolledAsItWasWithItsRowsInPlace) {
    struct Case {
        const char* label;
        int width, height;
    };
    const Case cases[] = {
        {"a taller window", 600, 1000},
        {"a wide window", 1366, 768},
        {"a phone's shape", 1080, 1920},
        {"the tablet again", 768, 1024},
    };
    auto screen = openList();
    drag(-400.0);
    auto& list = *screen->list;
    // The window's top moves with the screen's height, so y alone would change on a resize. The
    // distance from the window's top is what has to stay the same.
    const double scrolled = list.y() - list.viewPort.y;
    ASSERT_LT(scrolled, -300.0);
    const int top = list.topLineTotal;
    // The sizes follow one another on the same open screen, so each resize starts from the result
    // of the one before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        resize(c.width, c.height);
        // The harness's resize changes only the stage, the picture scale and the measured screen.
        // The layout has to be told separately, and this call does that.
        halcyon::WindowLayout::onResize(*stage);
        ASSERT_EQ(halcyon::NavigationController::getInstance().currentScreen(), screen) << "still the list";
        const double extra = halcyon::ViewPort::getInstance().getExtraHeight();
        // The window runs from the screen's top edge to the tab bar.
        EXPECT_DOUBLE_EQ(list.viewPort.y, -extra);
        EXPECT_DOUBLE_EQ(list.viewPort.height, 1024.0 + extra - MusicScreen::BOTTOM_MARGIN);
        EXPECT_DOUBLE_EQ(list.y() - list.viewPort.y, scrolled);
        EXPECT_EQ(list.topLineTotal, top);
        // Every row shown at least in part between the top bar and the window's bottom is
        // there, each on its place.
        const double shownFrom = -scrolled + MusicList::ROWS_TOP;
        for (int row = 0; row < list.amountOfItems; ++row) {
            const double rowTop = MusicList::ROWS_TOP + MusicListItem::PITCH * row;
            // Skips rows that lie wholly outside the visible stretch. Scrolled by -400 in a window
            // 900 high, that stretch runs from 400 plus ROWS_TOP to 1300, and a row that only
            // touches its edge is not required.
            if (rowTop + MusicListItem::HEIGHT <= shownFrom || rowTop >= -scrolled + list.viewPort.height) {
                continue;
            }
            const auto slot = list.slotShowing(row);
            ASSERT_NE(slot, nullptr) << "row " << row;
            EXPECT_DOUBLE_EQ(slot->y(), rowTop) << "row " << row;
        }
    }
}

TEST_F(MusicListTest, AtTheListsEndATallerWindowShowsMoreOfItWithoutAGapBelow) {
    auto screen = openList();
    // Far more than the list's length, so the drag runs into the end and the list stops there.
    drag(-99999.0);
    auto& list = *screen->list;
    // Worked out anew at each call, because the resize below changes the window's place and
    // height.
    const auto atEnd = [&] {
        return list.viewPort.y - (list.customHeight - list.viewPort.height);
    };
    ASSERT_DOUBLE_EQ(list.y(), atEnd());
    const double shortWindow = list.viewPort.height;
    resize(600, 1000);
    halcyon::WindowLayout::onResize(*stage);
    // At a width of 768 units a 600 by 1000 window is 1280 units high. That is 256 more than 1024,
    // so a gain of over 200 is expected.
    EXPECT_GT(list.viewPort.height, shortWindow + 200.0) << "the window follows the taller screen";
    // Keeping the old distance from the top would leave an empty strip below the closing row, so
    // here the list has to move.
    EXPECT_DOUBLE_EQ(list.y(), atEnd()) << "the end still rests on the window's bottom";
    EXPECT_NE(list.slotShowing(list.amountOfItems - 1), nullptr) << "the closing row";
}

TEST_F(MusicListTest, ASavedPositionBeyondTheListIsClampedToItsEnd) {
    // Only y is out of range. The slots describe a plausible recycled list whose top row is 2:
    // slots 0 and 1 have moved on to rows 9 and 10, and slots 2 to 8 still show their own. The
    // record is set before the list opens, since that is when it is restored.
    progress().setMusicListScrollData({{"y", -99999.0},
                                       {"topLineDisplaying", 2},
                                       {"topLineTotal", 2},
                                       {"card0", 9},
                                       {"card1", 10},
                                       {"card2", 2},
                                       {"card3", 3},
                                       {"card4", 4},
                                       {"card5", 5},
                                       {"card6", 6},
                                       {"card7", 7},
                                       {"card8", 8}});
    auto screen = openList();
    const auto& list = *screen->list;
    EXPECT_DOUBLE_EQ(list.y(), list.viewPort.y - (list.customHeight - list.viewPort.height));
}

// --- Text is rasterised once per text, however often rows recycle --------------------------

TEST_F(MusicListTest, ScrollingBackAndForthRasterisesNoTextTwice) {
    auto screen = openList();
    drag(-3000.0);
    drag(3000.0);
    // Taken after one full pass in both directions, when the rows passed on the way have been
    // drawn once. The second pass shows the same texts, so a larger cache would mean that a
    // recycled row had stored one of them again.
    const std::size_t texts = screen->list->textCache().size();
    drag(-3000.0);
    drag(3000.0);
    EXPECT_EQ(screen->list->textCache().size(), texts);
}

} // namespace
} // namespace keyrush::testing
