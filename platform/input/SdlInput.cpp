/*
 * Translates SDL events into InputRouter calls, converting positions to design units and SDL
 * finger ids to small touch ids of its own. A finger's id is made on its down event, looked up
 * while it moves and forgotten when it lifts. Activity is tracked apart from input, and the stage
 * hears of it only when it changes.
 */
#include "platform/input/SdlInput.hpp"

#include "platform/display/Event.hpp"
#include "platform/display/Stage.hpp"
#include "platform/input/InputRouter.hpp"
#include "platform/input/KeyCodes.hpp"

#include <algorithm>

namespace platform {

void SdlInput::setActive(bool active) {
    // Several events can report one change, such as focus lost and then minimised; the stage gets
    // a single DEACTIVATE for them.
    if (active == active_) {
        return;
    }
    // Set before the dispatch, so listeners that ask active() get the new state.
    active_ = active;
    Event e(active ? Event::ACTIVATE : Event::DEACTIVATE);
    stage_.dispatchEvent(e);
}

int SdlInput::touchId(SDL_FingerID finger, bool create) {
    for (const auto& [f, id] : fingers_) {
        if (f == finger) {
            return id;
        }
    }
    if (!create) {
        return -1;
    }
    fingers_.emplace_back(finger, nextTouchId_);
    // Ids count up from 1 and are not reused, which leaves 0 to the mouse and -1 for unknown. A
    // finger that lifts as id 1 and lands again comes back as a new id.
    return nextTouchId_++;
}

void SdlInput::releaseTouch(SDL_FingerID finger) {
    fingers_.erase(
        std::remove_if(fingers_.begin(), fingers_.end(), [&](const auto& p) { return p.first == finger; }),
        fingers_.end());
}

bool SdlInput::handle(const SDL_Event& ev) {
    auto mousePoint = [&](int x, int y) {
        // Mouse positions come in window points: with a ratio of 2, point (100, 50) is pixel (200,
        // 100).
        return stage_.toDesign(x * ratioX_, y * ratioY_);
    };
    auto fingerPoint = [&](float x, float y) {
        // SDL gives finger positions as fractions of the window, so 0.5 on a stage 1920 pixels
        // wide is pixel 960; the window ratio plays no part.
        return stage_.toDesign(static_cast<double>(x) * stage_.pixelWidth(),
                               static_cast<double>(y) * stage_.pixelHeight());
    };
    switch (ev.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) {
            // Ignored buttons and synthesised clicks still count as handled.
            return true;
        }
        if (ev.type == SDL_MOUSEBUTTONDOWN) {
            router_.mouseDown(mousePoint(ev.button.x, ev.button.y));
        } else {
            router_.mouseUp(mousePoint(ev.button.x, ev.button.y));
        }
        return true;
    case SDL_MOUSEMOTION:
        if (ev.motion.which != SDL_TOUCH_MOUSEID) {
            router_.mouseMove(mousePoint(ev.motion.x, ev.motion.y));
        }
        return true;
    case SDL_FINGERDOWN:
        router_.touchBegin(touchId(ev.tfinger.fingerId, true), fingerPoint(ev.tfinger.x, ev.tfinger.y));
        return true;
    case SDL_FINGERMOTION:
        // A finger whose down event was not seen has no id, and its motion is dropped.
        if (const int id = touchId(ev.tfinger.fingerId, false); id >= 0) {
            router_.touchMove(id, fingerPoint(ev.tfinger.x, ev.tfinger.y));
        }
        return true;
    case SDL_FINGERUP:
        if (const int id = touchId(ev.tfinger.fingerId, false); id >= 0) {
            // The id was already copied, so the mapping can go before listeners run in touchEnd.
            releaseTouch(ev.tfinger.fingerId);
            router_.touchEnd(id, fingerPoint(ev.tfinger.x, ev.tfinger.y));
        }
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // A held key repeats its down event; only the first press and the release count.
        if (ev.key.repeat == 0) {
            if (auto code = KeyCodes::fromSdl(ev.key.keysym.sym)) {
                if (ev.type == SDL_KEYDOWN) {
                    router_.keyDown(*code);
                } else {
                    router_.keyUp(*code);
                }
            }
        }
        return true;
    case SDL_APP_WILLENTERBACKGROUND:
        setActive(false);
        return true;
    case SDL_APP_DIDENTERFOREGROUND:
        setActive(true);
        return true;
    case SDL_WINDOWEVENT:
        switch (ev.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
            setActive(true);
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            setActive(false);
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}

} // namespace platform
