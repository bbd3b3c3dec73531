#include "framework/display/dialogs/LoadingDialog.hpp"

#include "framework/display/ViewPort.hpp"
#include "framework/display/ui/DialogStyle.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "platform/display/Bitmap.hpp"

HALCYON_REGISTER_CLASS(halcyon::LoadingDialog, "halcyon.display.dialogs::LoadingDialog")

namespace halcyon {

namespace {
// Turns its picture a twelfth of a circle per look; plays by itself once on the stage.
class Spinner : public platform::Clip {
public:
    Spinner()
        : Clip(12) {
        art_ = std::make_shared<platform::Container>();
        auto picture = std::make_shared<platform::Bitmap>("halcyon.display.dialogs.LoadingSpinner");
        picture->setPosition(-60, -60);
        art_->addChild(picture);
        addChild(art_);
    }

protected:
    void onFrame(int frame) override { art_->setRotation(30.0 * (frame - 1)); }

private:
    std::shared_ptr<platform::Container> art_;
};
} // namespace

LoadingDialog::LoadingDialog() {
    setHoldsInput(true); // nothing beneath takes taps or keys while loading
    shadow = std::make_shared<Shadow>();
    shadow->setName("shadow");
    addChild(shadow);

    spinner = std::make_shared<Spinner>();
    spinner->setName("spinner");
    spinner->play(); // turns once it is on the stage
    addChild(spinner);

    auto style = DialogStyle::message(680);
    style.color = DialogStyle::WHITE;
    label = std::make_shared<platform::TextLabel>(style);
    label->setName("label");
    label->setMouseEnabled(false);
    addChild(label);
    relayout();
}

void LoadingDialog::relayout() {
    const double up = ViewPort::getInstance().getExtraHeight() / 2.0;
    shadow->relayout();
    spinner->setPosition(384.0, 470.0 - up);
    label->setPosition(384.0 - 340.0, 560.0 - up);
}

} // namespace halcyon
