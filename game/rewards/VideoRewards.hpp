#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace keyrush {

// What a rewarded video pays and says, by the location it was offered at: paid when the video
// has earned its reward (so a reward never depends on the player seeing its message), told when
// it closes. The application object's video hooks hand over here with what only it can do to
// the screens around.
class VideoRewards {
public:
    struct Screens {
        std::function<void()> reviveGame;    // the game screen goes on where it stopped
        std::function<void()> loseGame;      // the game screen's game is lost
        std::function<void()> reopenWheel;   // a fresh wheel screen, the wheel available
        std::function<void()> hideExtraSpin; // the wheel screen's extra-spin button goes
        std::function<void()> refreshLists;  // home rows and song list rows, on those screens
    };

    static constexpr const char* SPIN_AGAIN_TITLE = "YAY!";

    explicit VideoRewards(Screens screens)
        : screens_(std::move(screens)) {}

    void onShow(std::string_view location) const;
    void onFinish(std::string_view location) const;
    void onCancel(std::string_view location) const;

    // The words wrapped in the configuration's highlight colour.
    [[nodiscard]] static std::string highlighted(const std::string& text);

private:
    void refresh() const;
    static void alert(const std::string& title, const std::string& message);
    static void call(const std::function<void()>& action) {
        if (action) {
            action();
        }
    }

    Screens screens_;
};

} // namespace keyrush
