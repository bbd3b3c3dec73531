#pragma once

#include "game/play/SongInfoBox.hpp"
#include "game/play/StarHud.hpp"

#include "platform/display/Bitmap.hpp"
#include "platform/display/Clip.hpp"
#include "platform/display/TextLabel.hpp"

#include <memory>
#include <string>

namespace keyrush {

// The panel shown at the start of a game: song, instrument, best score and best stars.
class SongInfoHud : public platform::Clip {
public:
    // Space between a pill and the card's side.
    static constexpr double PILL_MARGIN = 20.0;

    SongInfoHud();

    [[nodiscard]] const std::string& song() const { return song_; }
    void setSong(const std::string& text);
    [[nodiscard]] const std::string& instrument() const { return instrument_; }
    void setInstrument(const std::string& text);
    [[nodiscard]] int score() const { return score_; }
    void setScore(int value);
    [[nodiscard]] double panelHeight() const { return height_; }
    // How much taller than drawn the panel has grown for this screen.
    [[nodiscard]] double growth() const { return growth_; }
    // The card's top edge in its own units: 0, or above that once extended.
    [[nodiscard]] double top() const { return top_; }
    // Raises the card's top edge to localTop (its content stays), to cover what is behind it.
    void extendUpTo(double localTop);

    std::shared_ptr<platform::Bitmap> background;
    std::shared_ptr<StarHud> starHud;
    std::shared_ptr<SongInfoBox> songBox;
    std::shared_ptr<SongInfoBox> instrumentBox;
    std::shared_ptr<SongInfoBox> scoreBox;

private:
    std::string song_;
    std::string instrument_;
    int score_ = 99999;
    double height_ = 0.0;
    double growth_ = 0.0;
    double top_ = 0.0;
};

} // namespace keyrush
