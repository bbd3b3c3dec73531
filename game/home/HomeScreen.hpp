#pragma once

#include "framework/controllers/FrameEvent.hpp"
#include "game/home/HomeEnvironment.hpp"
#include "game/menus/UIBaseScreen.hpp"

#include <array>
#include <memory>

namespace platform {
class Bitmap;
class Container;
} // namespace platform

namespace keyrush {

class HomePlayButton;
class Disco;
class HomeScreenListItem;
class Song;

// The first menu screen: the selected song on its record with a large button that plays it,
// and below it four offer rows. The page is taller than the screen and rests at its top or at
// its bottom; the song's header fades and sinks as the page moves down.
class HomeScreen : public UIBaseScreen {
public:
    static constexpr int AMOUNT_OF_ITEMS = 4;
    // The page's height beyond which it can move up.
    static constexpr double VIEW_HEIGHT = 760.0;
    static constexpr double PAGE_HEIGHT = 1380.0;
    static constexpr double SNAP_TIME = 0.5;
    static constexpr double FADE_IN_TIME = 0.3;
    static constexpr double HEADER_SINK = 35.0;
    static constexpr double PLAY_SPIN_TIME = 0.6;
    static constexpr double SHARE_DELAY_MS = 100.0;
    static constexpr double SELECTABLE_ALPHA = 0.95;
    static constexpr int NOTIFICATION_ID_24_HOURS = 0;
    static constexpr double ROW_TOP = 760.0;
    static constexpr double ROW_PITCH = 176.0;
    static constexpr double TITLE_WIDTH = 768.0;
    static constexpr double TITLE_HEIGHT = 110.0;

    static constexpr const char* DAILY_BONUS_NOTIFICATION =
        "Your daily bonus is ready! Come get it and play your favourite songs.";

    // Uses the application object's environment (a quiet stand-in when it has none).
    HomeScreen();
    explicit HomeScreen(HomeEnvironment& environment);
    ~HomeScreen() override;

    void onEnter() override;
    void activate() override;
    void deactivate() override;
    void onButtonSelect(const Element& element) override;
    [[nodiscard]] bool canRelayout() const override { return true; }
    // The page keeps its rest position and the header its fade; the rows and the header move
    // with the screen's top edge.
    void relayout() override;

    // Refreshes the song player, share and ranking rows (not the daily reward).
    void updateAllItems();

    // The page's rest positions and how far it has come down from the top, 1 to 0.
    [[nodiscard]] double headerVisibility() const;

    // The home screen has been entered since the application started.
    static bool didSet; // NOLINT: shared by every visit, by design

    std::shared_ptr<HomeScreenListItem> item1;
    std::shared_ptr<HomeScreenListItem> item2;
    std::shared_ptr<HomeScreenListItem> item3;
    std::shared_ptr<HomeScreenListItem> item4;
    std::array<std::shared_ptr<HomeScreenListItem>, AMOUNT_OF_ITEMS> items;
    std::shared_ptr<Disco> disco;
    std::shared_ptr<platform::Container> songName; // gone once rendered to songNameBitmap
    std::shared_ptr<platform::Bitmap> songNameBitmap;
    std::shared_ptr<HomePlayButton> playButton;
    // What moves: the header and the rows.
    std::shared_ptr<platform::Container> page;

    double yOverlap = 0.0;
    bool lastPositionBottom = false;
    bool isScrolling = false;
    double iniY = 0.0;
    double yOffset = 0.0;
    double y1 = 0.0;
    double y2 = 0.0;
    double t1 = 0.0;
    double t2 = 0.0;
    double playButtonYPosition = 0.0;
    double songTextYPosition = 0.0;

    [[nodiscard]] const std::string& titleText() const { return titleText_; }

private:
    void build();
    void setUpHeader();
    void renderTitle();
    void onPagePress(halcyon::Event& event);
    void onPageMove(halcyon::Event& event);
    void onPageRelease(halcyon::Event& event);
    void onFrame(const halcyon::FrameEvent& event);
    void snapTo(bool bottom);
    void checkVersion();
    void claimDailyReward();
    void selectSongPlayer();
    void selectRanking();
    void share();
    void play();
    [[nodiscard]] std::shared_ptr<Song> selectedSong() const;
    [[nodiscard]] double nowSeconds() const;

    std::unique_ptr<HomeEnvironment> ownEnvironment_;
    HomeEnvironment* env_ = nullptr;
    std::string titleText_;
    // The extra height the page's parts are placed for.
    double placedForExtra_ = 0.0;
};

} // namespace keyrush
