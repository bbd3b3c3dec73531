#pragma once

#include "platform/display/Clip.hpp"

#include <memory>

namespace platform {
class TextLabel;
}

namespace keyrush {

class ItemIcon;

// The home screen's row button: seven looks, a label and a currency icon. The grey looks and
// the plain label take no pointer input; every other look does.
class ShortButton : public platform::Clip {
public:
    static constexpr int VIDEO_PROMO = 1;
    static constexpr int PROMO = 2;
    static constexpr int GREY = 3;
    static constexpr int DEFAULT = 4;
    static constexpr int LABEL = 5;
    static constexpr int BUY = 6;
    static constexpr int GREY_BUY = 7;
    static constexpr double WIDTH = 200.0;
    static constexpr double HEIGHT = 72.0;

    ShortButton();

    [[nodiscard]] int frame() const { return Clip::frame(); }
    void setFrame(int look);
    [[nodiscard]] static bool acceptsInput(int look);

    std::shared_ptr<platform::TextLabel> label;
    std::shared_ptr<ItemIcon> icon;
    double originalScaleX = 1.0;
    double originalScaleY = 1.0;

protected:
    void onFrame(int look) override;
};

} // namespace keyrush
