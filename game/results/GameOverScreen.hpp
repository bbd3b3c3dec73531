#pragma once

#include "game/menus/UIBaseScreen.hpp"
#include "game/results/BestScoreBox.hpp"
#include "game/results/DashedLine.hpp"
#include "game/results/ResultButtonBar.hpp"
#include "game/results/ResultStarHud.hpp"
#include "game/results/ResultsEnvironment.hpp"
#include "game/results/SongNamePlate.hpp"

#include "platform/display/TextLabel.hpp"

#include <memory>
#include <optional>
#include <string>

namespace halcyon {
class NumberTween;
}

namespace keyrush {

class Instrument;
class SongStatus;

// The results of a game: the score counted up, the stars lit one by one, the best score, and
// then the booking of the game into the saved progress (currencies, best score and stars,
// leaderboards, a star-priced unlock, the pacing of ads). The buttons take taps only once
// the booking is done and their bar has arrived, so every entry books its game once.
class GameOverScreen : public UIBaseScreen {
public:
    static constexpr double COUNT_UP_MIN = 0.2;
    static constexpr double COUNT_UP_MAX = 2.0;
    static constexpr double STARS_LIT_AFTER = 1.4;
    static constexpr double STAR_POP_TIME = 0.3;
    static constexpr double STAR_POP_SCALE = 2.0;
    static constexpr double STAR_ALPHA = 0.8;
    static constexpr double BADGE_TIME = 0.5;
    static constexpr double BADGE_SCALE = 4.0;
    static constexpr double BAR_DROP = 400.0;
    static constexpr double BAR_SLIDE_TIME = 0.45;
    static constexpr double BAR_SLIDE_DELAY = 0.1;
    static constexpr double UNLOCK_ALERT_DELAY = 0.5;

    // Layout in design units (centres, except the score's top).
    static constexpr double TITLE_Y = 196.0;
    static constexpr double CARD_TOP = 270.0;
    static constexpr double SCORE_TOP = 300.0;
    static constexpr double SCORE_WIDTH = 600.0;
    static constexpr double BEST_Y = 540.0;
    static constexpr double DASHED_Y = 612.0;
    static constexpr double STARS_Y = 690.0;
    static constexpr double BAR_Y = 892.0;

    // Uses the application object's environment (a quiet stand-in when it has none).
    GameOverScreen();
    explicit GameOverScreen(ResultsEnvironment& environment);
    ~GameOverScreen() override;

    void onEnter() override;
    [[nodiscard]] bool canRelayout() const override { return true; }
    void relayout() override;
    void onButtonSelect(const Element& element) override;
    // Once the buttons are in, Enter or Space plays again, as the big button does.
    void activate() override;

    // Seconds from entering until star `index` (from 0) of `stars` lights.
    [[nodiscard]] static double starLightTime(int index, int stars);
    // Seconds the score takes to count up.
    [[nodiscard]] static double countUpDuration(int score);
    [[nodiscard]] static std::string shareText(int score, const std::string& songName,
                                               const std::string& hashtag);
    // The message of the alert for a song the stars unlocked; the instrument is named when
    // every instrument of a song has its own status.
    [[nodiscard]] static std::string unlockMessage(const std::string& songName, const std::string& color,
                                                   const std::optional<std::string>& instrumentName);

    // The count-up has ended and shows the booking (the saved record holds the game from
    // the moment the screen is entered).
    [[nodiscard]] bool isBooked() const { return bookingShown_; }
    // The song's best before this game.
    [[nodiscard]] int previousBest() const { return previousBest_; }
    [[nodiscard]] const std::shared_ptr<halcyon::NumberTween>& scoreTween() const { return scoreTween_; }

    std::shared_ptr<SongNamePlate> songName;
    std::shared_ptr<platform::TextLabel> scoreTxt;
    std::shared_ptr<BestScoreBox> bestScoreBox;
    std::shared_ptr<ResultStarHud> starHud;
    std::shared_ptr<ResultButtonBar> bottomHud;
    std::shared_ptr<DashedLine> dashedLine;

private:
    void build();
    void addBackdrop();
    void placeForViewPort();
    void onKeyDown(halcyon::Event& event);
    void lightStar(int index);
    // Books the whole game into the saved record in one write (on entering).
    void bookGame();
    // What the booking shows once the count-up ends: sounds, badge, pay-out, alerts, submissions.
    void showBooking();
    void showNewBest(int score);
    void slideButtonBarIn();
    // Unlocks the first locked star-priced song the star sum now pays for (announced later).
    void unlockByStars();
    void announceUnlock(const std::string& songName, const std::optional<std::string>& instrumentName);
    [[nodiscard]] std::optional<Instrument> instrumentOf(const SongStatus& status) const;
    [[nodiscard]] std::weak_ptr<GameOverScreen> weakSelf();
    static void playEffect(const char* path);

    std::unique_ptr<ResultsEnvironment> ownEnvironment_;
    ResultsEnvironment* env_ = nullptr;
    std::shared_ptr<SongStatus> status_;
    std::string songTitle_;
    std::string instrumentId_;
    std::shared_ptr<platform::DisplayObject> backdrop_;
    int previousBest_ = 0;
    struct Unlock {
        std::string songName;
        std::optional<std::string> instrumentName;
    };
    GameBooking booking_;
    std::optional<Unlock> unlocked_;
    bool bookedInRecord_ = false;
    bool bookingShown_ = false;
    bool leaving_ = false;
    std::shared_ptr<halcyon::NumberTween> scoreTween_;
};

} // namespace keyrush
