/*
 * Stacks two pictures as the looks of a two-frame clip and switches between them on each mouse
 * press.
 */
#include "app/keyrush/StartTile.hpp"

#include "platform/display/Bitmap.hpp"

namespace keyrush {

StartTile::StartTile(bool marked)
    : Clip(2) {
    auto normal = std::make_shared<platform::Bitmap>("keyrush.display.bmp.TileBottom");
    normal->setName("bottom");
    addLookPart(normal, {1});
    auto pressed = std::make_shared<platform::Bitmap>("keyrush.display.bmp.TilePressed");
    pressed->setName("pressed");
    addLookPart(pressed, {2});
    if (marked) {
        auto marker = std::make_shared<platform::Bitmap>("keyrush.display.bmp.TileMarker");
        marker->setName("marker");
        // Centres the 64 by 64 marker on the 192 by 256 tile, at (64, 96). It is added as a plain
        // child, not as part of one look.
        marker->setPosition((192 - 64) / 2.0, (256 - 64) / 2.0);
        addChild(marker);
    }
    addEventListener(platform::Event::MOUSE_DOWN, platform::Listener(this, &StartTile::onPress));
}

void StartTile::onPress(platform::Event& /*event*/) {
    gotoAndStop(frame() == 1 ? 2 : 1);
}

} // namespace keyrush
