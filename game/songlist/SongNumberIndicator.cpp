/*
 * Shows either a number or a padlock, depending on the look. The constructor ties the label to the
 * number's look, so setup only has to write the text and choose the look.
 */
#include "game/songlist/SongNumberIndicator.hpp"

#include "framework/display/ui/DialogStyle.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "platform/display/Bitmap.hpp"

#include <array>
#include <charconv>

HALCYON_REGISTER_CLASS(keyrush::SongNumberIndicator, "keyrush.display.ui.music::SongNumberIndicator")

namespace keyrush {

namespace {
constexpr double kLabelWidth = 56.0;
}

SongNumberIndicator::SongNumberIndicator(std::shared_ptr<TextPictureCache> cache)
    : Clip(2) {
    addLookPart(platform::Bitmap::centredOnOrigin("keyrush.display.ui.SongNumberIndicatorNumber"), {NUMBER});
    addLookPart(platform::Bitmap::centredOnOrigin("keyrush.display.ui.SongNumberIndicatorLocked"), {LOCKED});
    label = std::make_shared<CachedTextLabel>(
        std::move(cache), platform::TextStyle::boldCentred(halcyon::DialogStyle::DISPLAY_FACE, 24,
                                                           halcyon::DialogStyle::WHITE, kLabelWidth));
    label->setName("label");
    label->setPosition(-kLabelWidth / 2.0, -17.0);
    // As a part of the NUMBER look the label disappears with it, so no digits show over the
    // padlock.
    addLookPart(label, {NUMBER});
    setMouseChildren(false);
    gotoAndStop(NUMBER);
}

void SongNumberIndicator::setup(bool locked, int number) {
    // Twelve characters hold the longest 32-bit int, -2147483648 with its 11, so the conversion
    // cannot run out of room. to_chars writes no terminator, so the length comes from the end
    // pointer: 42 gives 2.
    std::array<char, 12> text{};
    const auto written = std::to_chars(text.data(), text.data() + text.size(), number);
    label->setText(std::string_view(text.data(), static_cast<std::size_t>(written.ptr - text.data())));
    gotoAndStop(locked ? LOCKED : NUMBER);
}

} // namespace keyrush
