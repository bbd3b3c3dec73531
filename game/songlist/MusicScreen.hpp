#pragma once

#include "game/menus/UIBaseScreen.hpp"
#include "game/songlist/MusicList.hpp"
#include "platform/display/Bitmap.hpp"

#include <memory>

namespace keyrush {

// The song list screen, reached from the music tab: every song of the catalogue with its
// stars or price, in a list that reopens where it was left.
class MusicScreen : public UIBaseScreen {
public:
    // Room the list leaves for the tab bar under its window.
    static constexpr double BOTTOM_MARGIN = 150.0;
    static constexpr double INDICATOR_X = 750.0;

    MusicScreen();

    void activate() override;
    void deactivate() override;
    [[nodiscard]] bool canRelayout() const override { return true; }
    // The list's window follows the new height; the rows stay scrolled as they were.
    void relayout() override;

    std::shared_ptr<MusicList> list;
    std::shared_ptr<platform::Bitmap> scrollIndicator;

private:
    void prepareList();
};

} // namespace keyrush
