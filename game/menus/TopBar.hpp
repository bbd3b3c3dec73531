#pragma once

#include "framework/display/Relayout.hpp"

#include "platform/display/Clip.hpp"

#include <memory>
#include <vector>

namespace keyrush {

// Base of the menus' top bar, an overlay kept across menu screens. It has no parts of its
// own; when it joins the display it is centred and slides down into place.
class TopBar : public platform::Clip, public halcyon::Relayout {
public:
    using Element = std::shared_ptr<platform::DisplayObject>;

    // Height of the bar's art, for its entry slide.
    static constexpr double BAR_HEIGHT = 112.0;
    static constexpr double SLIDE_TIME = 0.3;

    TopBar() = default;

    virtual void updateAllValues(bool animate = true);
    [[nodiscard]] virtual std::vector<Element> getButtonList();

    // Where the bar rests: the top of the capped screen, raised into the offset height.
    [[nodiscard]] static double restingY();
    // Goes straight to its resting place for the viewport as it is now.
    void relayout() override;

protected:
    void onStageChanged(platform::Stage* stage) override;
};

} // namespace keyrush
