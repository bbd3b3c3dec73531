/*
 * Builds a button from two pill bitmaps, chosen by style, and one label shared by both looks. The
 * art is stretched sideways to the requested width.
 */
#include "framework/display/ui/PillButton.hpp"

#include "framework/display/ui/DialogStyle.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "platform/display/Bitmap.hpp"

HALCYON_REGISTER_CLASS(halcyon::PillButton, "halcyon.display.ui::PillButton")

namespace halcyon {

PillButton::PillButton(const std::string& text, Style style, double width)
    : Clip(2) {
    const bool primary = style == Style::Primary;
    const auto art = [&](const char* look) {
        auto bitmap = std::make_shared<platform::Bitmap>(std::string("halcyon.display.ui.PillButton") +
                                                         (primary ? "" : "Secondary") + look);
        // The art is a WIDTH x HEIGHT pill inside a 16-unit margin for its shadow.
        const double scale = width / WIDTH;
        // A width of 450 gives scale 1.5 and a side margin of 24, so x is -24 to bring the pill's
        // edge to 0. The height isn't scaled, so y stays -16.
        bitmap->setScaleX(scale);
        bitmap->setPosition(-16.0 * scale, -16.0);
        return bitmap;
    };
    addLookPart(art("Normal"), {1});
    addLookPart(art("Pressed"), {2});
    label = std::make_shared<platform::TextLabel>(
        DialogStyle::buttonText(width, primary ? DialogStyle::WHITE : DialogStyle::CORAL), text);
    label->setName("label");
    label->setY(DialogStyle::BUTTON_TEXT_TOP);
    label->setMouseEnabled(false);
    // Added as a plain child, not as a look part, so it isn't tied to either look.
    addChild(label);
    setMouseChildren(false);
    gotoAndStop(1);
}

} // namespace halcyon
