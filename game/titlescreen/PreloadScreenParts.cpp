/*
 * Builds the title screen's logo, loading wheel and play button out of library pictures and
 * registers each class under a linkage string. The pictures are centred on their origin, so a part
 * turns and scales about its middle. The logo's constructor lays out named children once, while
 * the wheel and the button change their look with the clip's frame.
 */
#include "game/titlescreen/PreloadScreenParts.hpp"

#include "framework/utils/ClassRegistry.hpp"
#include "platform/display/Bitmap.hpp"

#include <string>

HALCYON_REGISTER_CLASS(keyrush::PreloadLogo, "keyrush.display.preload::PreloadLogo")
HALCYON_REGISTER_CLASS(keyrush::LoadingWheel, "keyrush.display.preload::LoadingWheel")
HALCYON_REGISTER_CLASS(keyrush::PreloadPlayButton, "keyrush.display.preload::PreloadPlayButton")

namespace keyrush {

namespace {
std::shared_ptr<platform::Container> centred(const std::string& linkageName, const std::string& name,
                                             double x, double y) {
    // The holder carries the name, position and rotation, leaving the picture's own centring
    // alone.
    auto holder = std::make_shared<platform::Container>();
    holder->addChild(platform::Bitmap::centredOnOrigin(linkageName));
    holder->setName(name);
    holder->setPosition(x, y);
    return holder;
}
} // namespace

PreloadLogo::PreloadLogo() {
    constexpr const char* letters = "KEYRUSH";
    for (int i = 0; i < MEMBERS; ++i) {
        // Centres the row on x = 0: i = 0 gives -276, i = 3 gives 0 and i = 6 gives 276.
        const double x = (i - (MEMBERS - 1) / 2.0) * MEMBER_SPACING;
        addChild(centred(std::string("keyrush.display.preload.LogoMember") + letters[i],
                         "member" + std::to_string(i + 1), x, 0.0));
    }
    auto heart1 = centred("keyrush.display.preload.LogoHeartCoral", "heart1", -150.0, -118.0);
    heart1->setRotation(-12.0);
    addChild(heart1);
    auto heart2 = centred("keyrush.display.preload.LogoHeartViolet", "heart2", 150.0, -118.0);
    heart2->setRotation(12.0);
    addChild(heart2);
    setMouseChildren(false);
}

LoadingWheel::LoadingWheel()
    : Clip(36) {
    art_ = std::make_shared<platform::Container>();
    art_->addChild(platform::Bitmap::centredOnOrigin("keyrush.display.preload.LoadingWheel"));
    addChild(art_);
    setMouseChildren(false);
}

void LoadingWheel::onFrame(int frame) {
    // Frames count from 1, so frame 1 is unturned and frame 36 stands at 350 degrees; going back
    // to frame 1 is one more even step of 10.
    art_->setRotation(10.0 * (frame - 1));
}

PreloadPlayButton::PreloadPlayButton()
    : Clip(2) {
    addLookPart(platform::Bitmap::centredOnOrigin("keyrush.display.preload.PlayButtonNormal"),
                {FRAME_NORMAL});
    addLookPart(platform::Bitmap::centredOnOrigin("keyrush.display.preload.PlayButtonPressed"),
                {FRAME_PRESSED});
    setMouseChildren(false);
    setMouseEnabled(true);
}

} // namespace keyrush
