#pragma once

#include "platform/display/Container.hpp"

#include <memory>
#include <string_view>
#include <vector>

namespace platform {

// A designer-drawn element: named parts and numbered looks (frames, from 1). A derived class
// builds its parts in its constructor; parts added with addLookPart are shown only on the looks
// given, the rest always. onFrame lets a derived class adjust its parts for each look.
// A playing clip on a stage moves to its next look once per frame, wrapping after the last.
class Clip : public Container {
public:
    explicit Clip(int totalFrames = 1);

    [[nodiscard]] int frame() const { return frame_; }
    [[nodiscard]] int totalFrames() const { return totalFrames_; }
    // Frames outside 1..totalFrames are clamped.
    void gotoAndStop(int frame);
    void gotoAndPlay(int frame);
    void play();
    void stop();
    void nextFrame();
    void prevFrame();
    [[nodiscard]] bool isPlaying() const { return playing_; }

    // Adds a part shown only on the given looks.
    template <class T> std::shared_ptr<T> addLookPart(std::shared_ptr<T> part, std::vector<int> frames) {
        addChild(part);
        looks_.push_back(LookPart{part, std::move(frames)});
        applyLook();
        return part;
    }
    // The first part with that name at any depth below this clip, or null.
    [[nodiscard]] std::shared_ptr<DisplayObject> getPart(std::string_view name) const;

    // Called by the stage once per frame while playing.
    void advance();

protected:
    void setTotalFrames(int total);
    virtual void onFrame(int /*frame*/) {}
    void onStageChanged(Stage* stage) override;

private:
    struct LookPart {
        std::weak_ptr<DisplayObject> part;
        std::vector<int> frames;
    };
    void show(int frame);
    void applyLook();
    void registerWithStage();

    int frame_ = 1;
    int totalFrames_ = 1;
    bool playing_ = false;
    std::vector<LookPart> looks_;
};

} // namespace platform
