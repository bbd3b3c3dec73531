#pragma once

#include <SDL.h>
#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

class InputRouter;
class Stage;

// The one seam between SDL's events and the display tree: mouse, fingers and keys become
// InputRouter calls in design units; focus and minimising become "activate"/"deactivate" on
// the stage. SDL's mouse events synthesised from touches are dropped, so a touch arrives once.
class SdlInput {
public:
    SdlInput(InputRouter& router, Stage& stage)
        : router_(router)
        , stage_(stage) {}

    // Window points to renderer pixels (HiDPI windows have more pixels than points).
    void setPixelRatio(double rx, double ry) {
        ratioX_ = rx;
        ratioY_ = ry;
    }
    // True if the event was input or focus and has been handled.
    bool handle(const SDL_Event& event);
    [[nodiscard]] bool active() const { return active_; }

private:
    void setActive(bool active);
    int touchId(SDL_FingerID finger, bool create);
    void releaseTouch(SDL_FingerID finger);

    InputRouter& router_;
    Stage& stage_;
    double ratioX_ = 1.0;
    double ratioY_ = 1.0;
    bool active_ = true;
    std::vector<std::pair<SDL_FingerID, int>> fingers_;
    int nextTouchId_ = 1;
};

} // namespace platform
