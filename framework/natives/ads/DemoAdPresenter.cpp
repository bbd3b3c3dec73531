/*
 * Draws a demo advertisement entirely in code and runs it on the stage's frame events. present()
 * builds an AdScreen, puts it on the stage and registers a frame listener, which feeds the elapsed
 * seconds to the screen. The screen moves its lights, progress bar and countdown, and calls back
 * once when it ends or is closed. The presenter then takes it down before telling the caller
 * whether it counts as watched. A set screen_ means an ad is up, and a second one is refused until
 * it is cleared.
 */
#include "framework/natives/ads/DemoAdPresenter.hpp"

#include "platform/core/PixelImage.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Event.hpp"
#include "platform/display/Listener.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextLabel.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace halcyon {

namespace {

// The panel is 16:9 and leaves 32 units on either side of the 768-unit layout.
constexpr double PANEL_W = 704.0;
constexpr double PANEL_H = 396.0;

std::uint8_t channel(double v) {
    // Adding 0.5 turns the truncating cast into rounding: 0.5 gives 127.5 + 0.5 = 128, and 1.0
    // gives 255.5, which is cut to 255.
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5);
}

// A picture drawn pixel by pixel: colour and coverage for each point in [0, 1) x [0, 1).
template <class Shade> platform::PixelImage paint(int w, int h, Shade&& shade) {
    platform::PixelImage image{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h) * 4)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Samples the centre of each pixel: with w = 2 the x values are 0.25 and 0.75.
            const auto [r, g, b, a] = shade((x + 0.5) / w, (y + 0.5) / h);
            auto* p = &image.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                   static_cast<std::size_t>(x)) *
                                  4];
            p[0] = channel(r * a); // premultiplied
            p[1] = channel(g * a);
            p[2] = channel(b * a);
            p[3] = channel(a);
        }
    }
    return image;
}

using Rgba = std::array<double, 4>;

platform::PixelImage solid(Rgba c) {
    // Four equal pixels are enough, since stretching a uniform picture does not change its colour.
    return paint(2, 2, [c](double, double) { return c; });
}

// A soft round light, for the demo's drifting shapes.
platform::PixelImage glow(Rgba c, int size) {
    return paint(size, size, [c](double x, double y) {
        // Doubling makes d reach 1 at the middle of each side; the corners lie beyond that and are
        // clamped to no coverage.
        const double d = std::hypot(x - 0.5, y - 0.5) * 2.0;
        const double a = std::clamp(1.0 - d, 0.0, 1.0);
        // Squaring softens the falloff: halfway out, at d = 0.5, a quarter of the colour's own
        // alpha remains.
        return Rgba{c[0], c[1], c[2], c[3] * a * a};
    });
}

// The panel's evening sky: violet above, coral below.
platform::PixelImage sky(int w, int h) {
    return paint(w, h, [](double, double y) {
        const Rgba top{0.33, 0.24, 0.62, 1.0};
        const Rgba bottom{0.98, 0.45, 0.38, 1.0};
        return Rgba{top[0] + (bottom[0] - top[0]) * y, top[1] + (bottom[1] - top[1]) * y,
                    top[2] + (bottom[2] - top[2]) * y, 1.0};
    });
}

// A white disc with a dark cross: the close button.
platform::PixelImage closeGlyph(int size) {
    return paint(size, size, [](double x, double y) {
        const double d = std::hypot(x - 0.5, y - 0.5) * 2.0;
        // Fades the rim over the last 1/24 of the radius instead of cutting it hard: d = 0.98
        // gives a coverage of 0.48.
        const double edge = std::clamp((1.0 - d) * 24.0, 0.0, 1.0);
        const double u = x - 0.5;
        const double v = y - 0.5;
        // The distances from the point to the two diagonals; the nearer one decides the stroke,
        // which draws both arms of the cross at once.
        const double armA = std::abs(u - v) / std::numbers::sqrt2;
        const double armB = std::abs(u + v) / std::numbers::sqrt2;
        const bool inCross = std::max(std::abs(u), std::abs(v)) < 0.22;
        // The stroke is full up to about 0.028 from a diagonal and gone at 0.045. At the centre it
        // is 1, which gives the darkest shade, 0.15.
        const double stroke = inCross ? std::clamp((0.045 - std::min(armA, armB)) * 60.0, 0.0, 1.0) : 0.0;
        const double shade = 1.0 - 0.85 * stroke;
        return Rgba{shade, shade, shade, edge};
    });
}

std::shared_ptr<platform::Bitmap> makePicture(platform::PixelImage image, double w, double h) {
    auto bitmap = std::make_shared<platform::Bitmap>(std::move(image));
    bitmap->setSmoothing(true);
    // The shown size is independent of the pixel size: the lights are painted at 96 pixels and
    // shown 150 units wide.
    bitmap->setWidth(w);
    bitmap->setHeight(h);
    return bitmap;
}

std::shared_ptr<platform::TextLabel> makeLabel(double size, std::uint32_t color, bool bold, double width) {
    platform::TextStyle style =
        platform::TextStyle::boldCentred(bold ? "Comfortaa" : "Open Sans", size, color, width);
    style.bold = bold;
    return std::make_shared<platform::TextLabel>(style);
}

} // namespace

// The screen of one ad: built on the stage, advanced by the stage's frames.
class DemoAdPresenter::AdScreen : public platform::Container {
public:
    AdScreen(const platform::Stage& stage, const std::string& networkName, platform::AdKind kind,
             std::function<void(bool)> done)
        : kind_(kind)
        , done_(std::move(done)) {
        const double top = stage.visibleTop();
        const double height = stage.visibleHeight();
        // The backdrop starts at visibleTop and spans the visible height, so it covers the screen
        // even where that reaches beyond the basic layout.
        addChild(makePicture(solid({0.06, 0.07, 0.09, 0.97}), 768, height))->setY(top);

        panel_ = addChild(std::make_shared<platform::Container>());
        // With top 0 and height 1024 the panel sits at x = 32 and y = 314 - 40 = 274, a little
        // above the middle.
        panel_->setPosition((768 - PANEL_W) / 2, top + (height - PANEL_H) / 2 - 40);
        panel_->addChild(makePicture(sky(64, 64), PANEL_W, PANEL_H));
        const std::array<Rgba, 4> colours{Rgba{1.0, 0.86, 0.45, 0.9}, Rgba{0.55, 0.85, 1.0, 0.8},
                                          Rgba{1.0, 1.0, 1.0, 0.7}, Rgba{0.95, 0.55, 0.9, 0.8}};
        for (std::size_t i = 0; i < colours.size(); ++i) {
            lights_[i] = panel_->addChild(makePicture(glow(colours[i], 96), 150, 150));
        }
        auto brand = panel_->addChild(makeLabel(56, 0xFFFFFF, true, PANEL_W));
        brand->setText("KeyRush");
        brand->setPosition(0, PANEL_H / 2 - 60);
        auto pitch = panel_->addChild(makeLabel(24, 0xFFF4EC, false, PANEL_W));
        pitch->setText("A demo advertisement from " + networkName);
        pitch->setPosition(0, PANEL_H / 2 + 16);
        progressTrack_ = panel_->addChild(makePicture(solid({1, 1, 1, 0.25}), PANEL_W, 8));
        progressTrack_->setY(PANEL_H - 8);
        // Starts one unit wide; update() stretches it over the track.
        progress_ = panel_->addChild(makePicture(solid({1, 1, 1, 0.95}), 1, 8));
        progress_->setY(PANEL_H - 8);

        auto kindLabel = addChild(makeLabel(26, 0xC9CED6, false, 768));
        kindLabel->setText(kind == platform::AdKind::RewardedVideo ? "Rewarded video" : "Advertisement");
        kindLabel->setPosition(0, panel_->y() - 64);
        countdown_ = addChild(makeLabel(30, 0xFFFFFF, true, 768));
        countdown_->setPosition(0, panel_->y() + PANEL_H + 36);

        closeButton_ = addChild(std::make_shared<platform::Container>());
        closeButton_->addChild(makePicture(closeGlyph(96), 72, 72));
        closeButton_->setPosition(768 - 72 - 28, top + 28);
        closeButton_->addEventListener(
            platform::Event::CLICK,
            platform::Listener(platform::ListenerToken{this, 1}, [this](platform::Event&) {
                if (closable()) {
                    // An interstitial counts as watched whenever it may be closed; a rewarded
                    // video does so only after its full length.
                    finish(kind_ != platform::AdKind::RewardedVideo || ended_);
                }
            }));
        // Fills in the texts and positions before the first frame arrives, so a rewarded video
        // opens with "Reward in 6 s".
        update();
    }

    void onFrame(double frameSeconds) {
        if (finished_) {
            return;
        }
        elapsed_ += frameSeconds;
        update();
        const double length = kind_ == platform::AdKind::RewardedVideo ? VIDEO_SECONDS : INTERSTITIAL_SECONDS;
        if (!ended_ && elapsed_ >= length) {
            ended_ = true;
            // The pause is measured from the frame that crossed the length, so a long frame does
            // not shorten it. A video ending at 6.0 s leaves at about 6.8 s.
            endedAt_ = elapsed_;
        }
        // A watched video thanks the player for a moment, then goes by itself.
        if (ended_ && elapsed_ - endedAt_ >= 0.8) {
            finish(true);
        }
    }

    void close() {
        if (closable()) {
            finish(kind_ != platform::AdKind::RewardedVideo || ended_);
        }
    }

    [[nodiscard]] bool finished() const { return finished_; }

private:
    [[nodiscard]] bool closable() const {
        return kind_ == platform::AdKind::RewardedVideo || elapsed_ >= INTERSTITIAL_CLOSE_AFTER_SECONDS;
    }

    void update() {
        const double length = kind_ == platform::AdKind::RewardedVideo ? VIDEO_SECONDS : INTERSTITIAL_SECONDS;
        // Capped because the clock runs on during the closing pause. Three seconds into a video
        // this is 0.5, and the bar is 352 units wide.
        const double shown = std::min(elapsed_ / length, 1.0);
        progress_->setWidth(std::max(1.0, PANEL_W * shown));
        for (std::size_t i = 0; i < lights_.size(); ++i) {
            // Each light has its own speed, from 0.35 to 0.71 radians per second, and its own
            // starting angle, so the four do not move as a group.
            const double phase =
                elapsed_ * (0.35 + 0.12 * static_cast<double>(i)) + static_cast<double>(i) * 1.7;
            // Subtracting 75, half a light's size, places its centre on the path. The factor 1.3
            // makes the vertical swing run out of step with the horizontal one.
            lights_[i]->setPosition(PANEL_W / 2 - 75 + std::cos(phase) * (PANEL_W / 2 - 90),
                                    PANEL_H / 2 - 75 + std::sin(phase * 1.3) * (PANEL_H / 2 - 70));
        }
        // Rounded up, so 5.9 seconds left still reads 6 and zero appears only when the time has
        // run out.
        const int remaining = static_cast<int>(std::ceil(std::max(0.0, length - elapsed_)));
        if (kind_ == platform::AdKind::RewardedVideo) {
            countdown_->setText(ended_ ? "Reward earned!" : "Reward in " + std::to_string(remaining) + " s");
        } else {
            // Reaches zero at the moment closable() turns true, so the text vanishes just as the
            // button becomes opaque.
            const int untilClose =
                static_cast<int>(std::ceil(std::max(0.0, INTERSTITIAL_CLOSE_AFTER_SECONDS - elapsed_)));
            countdown_->setText(untilClose > 0 ? "You can close this ad in " + std::to_string(untilClose)
                                               : "");
        }
        closeButton_->setAlpha(closable() ? 1.0 : 0.35);
    }

    void finish(bool watchedToEnd) {
        if (finished_) {
            return;
        }
        // Set before the callback runs, so a close() made from inside it returns at once and the
        // outcome is reported a single time.
        finished_ = true;
        setVisible(false);
        if (auto done = std::move(done_)) {
            done(watchedToEnd);
        }
    }

    platform::AdKind kind_;
    std::function<void(bool)> done_;
    double elapsed_ = 0.0;
    double endedAt_ = 0.0;
    bool ended_ = false;
    bool finished_ = false;
    std::shared_ptr<platform::Container> panel_;
    std::array<std::shared_ptr<platform::Bitmap>, 4> lights_;
    std::shared_ptr<platform::Bitmap> progressTrack_;
    std::shared_ptr<platform::Bitmap> progress_;
    std::shared_ptr<platform::TextLabel> countdown_;
    std::shared_ptr<platform::Container> closeButton_;
};

DemoAdPresenter::DemoAdPresenter(std::shared_ptr<platform::Stage> stage, std::function<double()> frameSeconds)
    : stage_(stage)
    , frameSeconds_(std::move(frameSeconds)) {}

DemoAdPresenter::~DemoAdPresenter() {
    // The frame listener holds a plain this and must be off the stage before the presenter is
    // gone. An ad still up is removed without its done callback.
    takeDown();
}

platform::Listener DemoAdPresenter::frameListener() {
    // Built anew for both adding and removing; the same token identifies the two as one listener.
    return platform::Listener(platform::ListenerToken{this, 1}, [this](platform::Event&) {
        // The local copy keeps the screen alive while onFrame runs, even if the ad finishes there
        // and screen_ is cleared.
        if (auto screen = screen_) {
            screen->onFrame(frameSeconds_());
        }
    });
}

void DemoAdPresenter::takeDown() {
    if (auto stage = stage_.lock()) {
        stage->removeEventListener(platform::Event::ENTER_FRAME, frameListener());
        if (screen_) {
            stage->removeChild(screen_);
        }
    }
    // Cleared last, because removeChild above still needs the pointer, and also when the stage has
    // already gone.
    screen_.reset();
}

void DemoAdPresenter::present(const std::string& networkName, platform::AdKind kind,
                              std::function<void(bool watchedToEnd)> done) {
    auto stage = stage_.lock();
    if (!stage || screen_) {
        // Nowhere to show it, or another ad is up: the network hears it was not watched.
        if (done) {
            done(false);
        }
        return;
    }
    screen_ =
        std::make_shared<AdScreen>(*stage, networkName, kind, [this, done = std::move(done)](bool watched) {
            const auto keepAlive = screen_; // the screen is finishing inside its own frame step
            // Comes before done, so screen_ is already empty and the caller may present the next
            // ad from inside its callback.
            takeDown();
            if (done) {
                done(watched);
            }
        });
    stage->addChild(screen_);
    // The ad's clock starts with this listener; without it the countdown would stand still.
    stage->addEventListener(platform::Event::ENTER_FRAME, frameListener());
}

void DemoAdPresenter::close() {
    // Does nothing when no ad is up. The copy keeps the screen alive while closing it clears
    // screen_.
    if (auto screen = screen_) {
        screen->close();
    }
}

} // namespace halcyon
