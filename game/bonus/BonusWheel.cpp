/*
 * Draws the prize wheel and turns it to a chosen segment. The disc art and option clips are laid
 * out once, then flattened into one bitmap that is redrawn when the options or the display scale
 * change. rotateToTarget sets up the motion and joins the updater; each tick goes through step,
 * which derives both angles from the elapsed time, calls onWheelSpin once when payment is due and
 * leaves the updater when the disc rests.
 */
#include "game/bonus/BonusWheel.hpp"

#include "framework/controllers/Updater.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "game/bonus/BonusItem.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Container.hpp"
#include "platform/display/Picture.hpp"
#include "platform/display/PictureLibrary.hpp"
#include "platform/display/Snapshot.hpp"

#include <cmath>
#include <numbers>
#include <string>

HALCYON_REGISTER_CLASS(keyrush::BonusWheel, "keyrush.display.ui.bonus::BonusWheel")

namespace keyrush {

BonusWheel::BonusWheel() {
    auto frameArt = std::make_shared<platform::Bitmap>("keyrush.display.ui.BonusWheelFrame");
    frameArt->setName("frame");
    frameArt->setPosition(-FRAME_RADIUS, -FRAME_RADIUS);
    frameArt->setMouseEnabled(false);
    addChild(frameArt);

    wheel = std::make_shared<platform::Container>();
    wheel->setName("wheel");
    wheel->setMouseChildren(false);
    addChild(wheel);
    discArt_ = std::make_shared<platform::Bitmap>("keyrush.display.ui.BonusWheelDisc");
    discArt_->setName("disc");
    discArt_->setPosition(-DISC_RADIUS, -DISC_RADIUS);
    wheel->addChild(discArt_);
    for (std::size_t i = 0; i < options.size(); ++i) {
        auto item = std::make_shared<BonusItem>();
        item->setName("option" + std::to_string(i + 1));
        const double degrees = WheelMotion::optionLayoutDegrees(static_cast<int>(i));
        const double radians = degrees * std::numbers::pi / 180.0;
        // Angles run clockwise from the top with y pointing down, so 0 degrees gives (0,
        // -OPTION_RADIUS) and 90 gives (OPTION_RADIUS, 0). The matching rotation keeps each item's
        // top pointing outwards.
        item->setPosition(OPTION_RADIUS * std::sin(radians), -OPTION_RADIUS * std::cos(radians));
        item->setRotation(degrees);
        item->setScale(OPTION_SCALE);
        wheel->addChild(item);
        options.at(i) = item;
    }

    pin = std::make_shared<platform::Container>();
    pin->setName("pin");
    pin->setY(PIN_Y);
    pin->setMouseChildren(false);
    pin->setMouseEnabled(false);
    auto pinArt = std::make_shared<platform::Bitmap>("keyrush.display.ui.BonusWheelPin");
    pinArt->setPosition(-36.0, -32.0);
    pin->addChild(pinArt);
    addChild(pin);
    // Fills the wheel from the fixed table so that it has data and a picture even before a caller
    // chooses options.
    setOptions(WHEEL_OPTION_TABLE);
}

BonusWheel::~BonusWheel() {
    stopTask();
}

void BonusWheel::setOptions(const WheelOptions& chosen) {
    optionData = chosen;
    for (std::size_t i = 0; i < options.size(); ++i) {
        options.at(i)->show(optionData.at(i));
    }
    drawDiscPicture();
}

void BonusWheel::drawDiscPicture() {
    // The disc and its eight options as one picture at the display's scale: turning it is then
    // one drawing per frame, and nothing on it is rasterised again while it spins.
    const double scale = platform::PictureLibrary::getInstance().displayScale();
    // The old picture is a child of the same container that is about to be captured, so it must go
    // first or it would be painted into the new one.
    if (discPicture) {
        wheel->removeChild(discPicture);
        discPicture.reset();
    }
    // The last call hid the live parts, and they have to be visible again for the snapshot.
    discArt_->setVisible(true);
    for (auto& item : options) {
        item->setVisible(true);
    }
    // Rounded up so the disc's edge is not cut: a radius of 250.5 at scale 1 needs 501 pixels, and
    // at 1.5 it needs 752.
    const int size = static_cast<int>(std::ceil(2.0 * DISC_RADIUS * scale));
    auto pixels = platform::Snapshot::draw(*wheel, size, size,
                                           platform::Affine::scaling(scale, scale) *
                                               platform::Affine::translation(DISC_RADIUS, DISC_RADIUS),
                                           std::nullopt, platform::StageQuality::High, scale);
    discPicture =
        std::make_shared<platform::Bitmap>(std::make_shared<platform::Picture>(std::move(pixels), scale));
    discPicture->setName("discPicture");
    discPicture->setSmoothing(true);
    discPicture->setPosition(-DISC_RADIUS, -DISC_RADIUS);
    wheel->addChild(discPicture);
    discArt_->setVisible(false);
    for (auto& item : options) {
        item->setVisible(false);
    }
    pictureScale_ = scale;
    ++discDraws_;
}

void BonusWheel::onStageChanged(platform::Stage* stage) {
    Clip::onStageChanged(stage);
    // The picture is sharp only at the scale it was drawn for, so joining a stage redraws it if
    // that scale has changed.
    if (stage != nullptr && platform::PictureLibrary::getInstance().displayScale() != pictureScale_) {
        drawDiscPicture();
    }
}

void BonusWheel::rotateToTarget(int index) {
    target_ = index;
    motion_.emplace(optionData.at(static_cast<std::size_t>(index)).rotation);
    elapsed_ = 0.0;
    spinning_ = true;
    paid_ = false;
    wheel->setRotation(0.0);
    pin->setRotation(motion_->pointerDegrees(0.0));
    // The task is added once. A new target during a turn restarts the motion on the task already
    // running, which keeps time from advancing twice per frame.
    if (!taskAdded_) {
        auto self = std::static_pointer_cast<BonusWheel>(shared_from_this());
        halcyon::Updater::getInstance().addTask(halcyon::TaskFunc::bind(self, &BonusWheel::onTick), self);
        taskAdded_ = true;
    }
}

void BonusWheel::onTick(const halcyon::FrameEvent& event) {
    step(event.dt);
}

void BonusWheel::step(double dt) {
    if (!spinning_ || !motion_) {
        return;
    }
    elapsed_ += dt;
    wheel->setRotation(WheelMotion::wrapDegrees(motion_->discDegrees(elapsed_)));
    pin->setRotation(motion_->pointerDegrees(elapsed_));
    // Compared with >= because frames rarely hit the exact time. As this comes before the rest
    // check, one long frame that passes both moments still pays.
    if (!paid_ && elapsed_ >= motion_->payTime()) {
        paid_ = true;
        if (onWheelSpin) {
            // A copy: the handler may replace it.
            auto handler = onWheelSpin;
            handler();
        }
    }
    if (motion_->atRest(elapsed_)) {
        spinning_ = false;
        stopTask();
    }
}

void BonusWheel::stopTask() {
    if (!taskAdded_) {
        return;
    }
    taskAdded_ = false;
    // Inside the destructor the weak pointer no longer locks, so only the flag is cleared there.
    // After a finished turn it locks and the task is removed.
    if (auto self = weak_from_this().lock()) {
        halcyon::Updater::getInstance().removeTask(
            halcyon::TaskFunc::bind(std::static_pointer_cast<BonusWheel>(self), &BonusWheel::onTick), self);
    }
}

} // namespace keyrush
