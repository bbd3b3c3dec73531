/*
 * Fills a promotion with its texts and the one link that suits the platform.
 */
#include "game/config/Promo.hpp"

#include "game/config/PlatformId.hpp"

#include <utility>

namespace keyrush {

void Promo::initWithData(std::string titleText, std::string descriptionText, std::string labelText,
                         std::string_view linkIOS, std::string_view linkAndroid, std::string_view platform) {
    title = std::move(titleText);
    description = std::move(descriptionText);
    label = std::move(labelText);
    // Copies the chosen link out of its view, so the caller's text need not outlive the call.
    link = std::string(platform == PlatformId::ANDROID ? linkAndroid : linkIOS);
}

} // namespace keyrush
