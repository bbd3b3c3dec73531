#pragma once

#include "framework/controllers/FrameEvent.hpp"
#include "game/bonus/WheelMotion.hpp"
#include "game/bonus/WheelOption.hpp"
#include "platform/display/Clip.hpp"

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Bitmap;
class Container;
} // namespace platform

namespace keyrush {

class BonusItem;

// The prize wheel: a disc `wheel` carrying the eight option clips (option1 to option8) under a
// pointer `pin`. The disc with its options is drawn into one picture when its options are set,
// so a spinning frame draws one turned picture. Its origin is the disc's centre.
class BonusWheel : public platform::Clip {
public:
    static constexpr double DISC_RADIUS = 270.0;
    static constexpr double FRAME_RADIUS = 306.0;
    static constexpr double OPTION_RADIUS = 172.0;
    static constexpr double OPTION_SCALE = 0.87;
    static constexpr double PIN_Y = -284.0;

    BonusWheel();
    ~BonusWheel() override;

    // Shows these options on the clips and draws the disc's picture again.
    void setOptions(const WheelOptions& options);
    // Turns the disc so that it comes to rest on the option at `index` (0 to 7) after that
    // option's spin duration; `onWheelSpin` runs half a second before.
    void rotateToTarget(int index);
    // Moves the disc on by a frame's time (its frame task does this while spinning).
    void step(double dt);

    [[nodiscard]] bool spinning() const { return spinning_; }
    [[nodiscard]] double elapsed() const { return elapsed_; }
    [[nodiscard]] int target() const { return target_; }
    [[nodiscard]] int discPictureDraws() const { return discDraws_; }

    WheelOptions optionData = WHEEL_OPTION_TABLE;
    std::function<void()> onWheelSpin;

    std::shared_ptr<platform::Container> wheel;
    std::shared_ptr<platform::Container> pin;
    std::array<std::shared_ptr<BonusItem>, 8> options;
    std::shared_ptr<platform::Bitmap> discPicture;

protected:
    void onStageChanged(platform::Stage* stage) override;

private:
    void drawDiscPicture();
    void onTick(const halcyon::FrameEvent& event);
    void stopTask();

    std::shared_ptr<platform::Bitmap> discArt_;
    std::optional<WheelMotion> motion_;
    double elapsed_ = 0.0;
    double pictureScale_ = 0.0;
    int target_ = -1;
    int discDraws_ = 0;
    bool spinning_ = false;
    bool paid_ = false;
    bool taskAdded_ = false;
};

} // namespace keyrush
