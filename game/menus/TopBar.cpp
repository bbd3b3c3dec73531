/*
 * Positions the top bar and slides it in, leaving its contents to derived classes.
 * onStageChanged() starts the slide when the bar joins a stage, and relayout() cuts it short; both
 * aim at restingY().
 */
#include "game/menus/TopBar.hpp"

#include "framework/Core.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"

HALCYON_REGISTER_CREATABLE_CLASS(keyrush::TopBar, keyrush::TopBar, "keyrush.display.ui.topbar::TopBar")

namespace keyrush {

void TopBar::updateAllValues(bool /*animate*/) {
    if (halcyon::Core::exists()) {
        halcyon::Core::getInstance().print("[TopBar] Method updateAllValues not implemented!");
    }
}

std::vector<TopBar::Element> TopBar::getButtonList() {
    return {};
}

double TopBar::restingY() {
    const auto& viewPort = halcyon::ViewPort::getInstance();
    // With an extra height of 100 and an offset height of 36 this gives -100 - 20 = -120; with
    // both zero the bar rests at 0.
    return -viewPort.getExtraHeight() - viewPort.getOffsetHeight() / 1.8;
}

void TopBar::relayout() {
    // The slide has to stop first, or it would go on moving y towards the old resting place.
    halcyon::Animations::stop(shared_from_this());
    setY(restingY());
}

void TopBar::onStageChanged(platform::Stage* stage) {
    Clip::onStageChanged(stage);
    if (stage == nullptr) {
        return;
    }
    const double rest = restingY();
    setX(384.0);
    // Starts 1.5 * 112 = 168 above the resting place, more than the bar's own height.
    setY(rest - 1.5 * BAR_HEIGHT);
    halcyon::Animations::engine().to<platform::DisplayObject>(shared_from_this(), SLIDE_TIME,
                                                              {{halcyon::Animations::y(), rest}});
}

} // namespace keyrush
