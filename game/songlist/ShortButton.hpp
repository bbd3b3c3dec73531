#pragma once

#include "game/menus/ItemIcon.hpp"
#include "platform/display/Clip.hpp"
#include "platform/display/TextLabel.hpp"

#include <memory>
#include <string>

namespace keyrush {

// The home screen's short button, centred on its position: a label and a currency icon over
// one of seven looks. Its look also decides whether it takes the pointer.
class ShortButton : public platform::Clip {
public:
    static constexpr int VIDEO_PROMO = 1;
    static constexpr int PROMO = 2;
    static constexpr int GREY = 3;
    static constexpr int DEFAULT = 4;
    static constexpr int LABEL = 5;
    static constexpr int BUY = 6;
    static constexpr int GREY_BUY = 7;

    static constexpr double WIDTH = 160.0;
    static constexpr double HEIGHT = 64.0;

    ShortButton();

    [[nodiscard]] int frame() const { return Clip::frame(); }
    void setFrame(int look) { gotoAndStop(look); }

    std::shared_ptr<platform::TextLabel> label;
    std::shared_ptr<ItemIcon> icon;
    double originalScaleX = 1.0;
    double originalScaleY = 1.0;

protected:
    void onFrame(int look) override;
};

} // namespace keyrush
