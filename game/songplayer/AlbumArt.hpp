#pragma once

#include "platform/display/DisplayObject.hpp"

#include <cstdint>
#include <memory>

namespace platform {
class Picture;
}

namespace keyrush {

// An album picture on a record: the loaded picture cut to a circle and resampled with a good
// filter to exactly the pixels it covers on screen, so it stays sharp at any screen size and
// record scale (the renderer then copies it one to one, or turns it while the record spins).
// It follows the picture it shows: one still loading appears when its pixels arrive.
class AlbumArt : public platform::DisplayObject {
public:
    // The picture is laid out at its own size in design units (empty until it has pixels).
    explicit AlbumArt(std::shared_ptr<platform::Picture> source);

    void setSource(std::shared_ptr<platform::Picture> source);
    [[nodiscard]] const std::shared_ptr<platform::Picture>& source() const { return source_; }

    [[nodiscard]] const std::shared_ptr<platform::Picture>& picture(double displayScale,
                                                                    platform::StageQuality quality) override;
    [[nodiscard]] platform::Rect contentBounds() const override;
    [[nodiscard]] bool smoothing() const override { return smoothing_; }
    void setSmoothing(bool v) { smoothing_ = v; }

    // How many times the picture was resampled (a scale change of more than 2 % or new pixels).
    [[nodiscard]] int resamples() const { return resamples_; }

private:
    std::shared_ptr<platform::Picture> source_;
    std::shared_ptr<platform::Picture> shown_;
    std::uint64_t sourceVersion_ = 0;
    double madeForScale_ = 0.0;
    bool smoothing_ = true;
    int resamples_ = 0;
};

} // namespace keyrush
