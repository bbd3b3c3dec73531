#pragma once

#include "game/config/Price.hpp"
#include "game/menus/ItemIcon.hpp"
#include "game/songlist/TextPictureCache.hpp"
#include "platform/display/Clip.hpp"

#include <memory>

namespace keyrush {

// The lists' wide button: a label and a currency icon over one of eight looks. A grey look
// still takes taps; only turning pointer input off disables it.
// Its parts are laid out in button units, SCALE design units each, and the button scales
// itself so; a price's icon and label are placed in those units.
class LongButton : public platform::Clip {
public:
    static constexpr int DEFAULT = 1;
    static constexpr int ACTION = 2;
    static constexpr int GREY = 3;
    static constexpr int SELECTED = 4;
    static constexpr int BUY = 5;
    static constexpr int GREY_BUY = 6;
    static constexpr int SELECTED_WITH_CHECKMARK = 7;
    static constexpr int LABEL = 8;

    static constexpr double SCALE = 2.5;
    // The button's face in design units.
    static constexpr double WIDTH = 224.0;
    static constexpr double HEIGHT = 64.0;
    // Where a price's icon and label start (button units) for a number of PRICE_DIGITS
    // characters; each character fewer brings both PRICE_STEP closer to the middle.
    static constexpr double PRICE_ICON_X = -60.0;
    static constexpr double PRICE_LABEL_X = -32.0;
    static constexpr int PRICE_DIGITS = 6;
    static constexpr double PRICE_STEP = 3.0;
    // The price's text ends at the right of a box this wide (button units), and the icon is
    // this wide: the pair is then centred on the button's face at FACE_X.
    static constexpr double PRICE_LABEL_BOX = 36.0;
    static constexpr double PRICE_ICON_WIDTH = 14.4;
    static constexpr double FACE_X = (PRICE_ICON_X + PRICE_LABEL_X + PRICE_LABEL_BOX) / 2.0;

    // Rows of one list share a text cache; a lone button keeps its own.
    explicit LongButton(std::shared_ptr<TextPictureCache> cache = std::make_shared<TextPictureCache>());

    // Where the face's centre is, in the parent's units, for a button at `position`.
    [[nodiscard]] static double faceOffset() { return FACE_X * SCALE; }

    [[nodiscard]] int frame() const { return Clip::frame(); }
    void setFrame(int look) { gotoAndStop(look); }

    // The look and content for a price; `videosWatched` counts towards a video price.
    void initWithPrice(const Price& price, int videosWatched = 0);
    // A plain text in the centre, no icon ("PLAY", "OPEN").
    void setText(std::string_view text);

    std::shared_ptr<CachedTextLabel> label;
    std::shared_ptr<ItemIcon> icon;
    double originalScaleX = 1.0;
    double originalScaleY = 1.0;

protected:
    void onFrame(int look) override;

private:
    void showPriceContent(int currency, int amount);
};

} // namespace keyrush
