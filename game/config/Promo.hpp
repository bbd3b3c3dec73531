#pragma once

#include <string>
#include <string_view>

namespace keyrush {

// The cross-promotion shown in the menus.
class Promo {
public:
    // Copies the texts and the link of the platform (Android uses linkAndroid, every other linkIOS).
    void initWithData(std::string titleText, std::string descriptionText, std::string labelText,
                      std::string_view linkIOS, std::string_view linkAndroid, std::string_view platform);

    std::string title;
    std::string description;
    std::string label;
    std::string link;
};

} // namespace keyrush
