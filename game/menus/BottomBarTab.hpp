#pragma once

#include "framework/display/ui/AlertIcon.hpp"
#include "platform/display/Clip.hpp"

#include <memory>
#include <string>

namespace keyrush {

// One tab of the bottom bar: look 1 normal, look 2 current or pressed. It leads to the
// screen class registered under `screenClassName`.
class BottomBarTab : public platform::Clip {
public:
    static constexpr int LOOK_NORMAL = 1;
    static constexpr int LOOK_CURRENT = 2;
    static constexpr double WIDTH = 132.0;
    static constexpr double HEIGHT = 88.0;

    // `art` names the icon pictures: keyrush.display.ui.BottomBarTab<art>Normal / Current.
    BottomBarTab(const std::string& name, const std::string& art, std::string screenClassName,
                 bool withBadge);

    std::string screenClassName;
    // The bonus tab's badge; null on the other tabs.
    std::shared_ptr<halcyon::AlertIcon> alertIcon;
};

} // namespace keyrush
