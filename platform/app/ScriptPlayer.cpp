/*
 * Walks the sorted script with a single index and turns each due entry into a call on the input
 * router, or on a callback for window sizes and window keys. The index only moves forward, so each
 * entry is delivered at most once.
 */
#include "platform/app/ScriptPlayer.hpp"

#include "platform/input/InputRouter.hpp"

namespace platform {

void ScriptPlayer::deliver(std::uint64_t frame, InputRouter& router) {
    const auto& entries = script_.entries();
    // With entries at frames 2 and 5, a first call for frame 5 delivers both, in that order.
    while (next_ < entries.size() && entries[next_].frame <= frame) {
        const InputScript::Entry& e = entries[next_++];
        const Point p{e.x, e.y};
        switch (e.kind) {
        case InputScript::Kind::Press:
            router.mouseDown(p);
            break;
        case InputScript::Kind::Release:
            router.mouseUp(p);
            break;
        case InputScript::Kind::Move:
            router.mouseMove(p);
            break;
        case InputScript::Kind::TouchBegin:
            router.touchBegin(e.touchId, p);
            break;
        case InputScript::Kind::TouchEnd:
            router.touchEnd(e.touchId, p);
            break;
        case InputScript::Kind::Key:
            router.keyDown(e.keyCode);
            router.keyUp(e.keyCode);
            break;
        case InputScript::Kind::KeyDown:
            router.keyDown(e.keyCode);
            break;
        case InputScript::Kind::KeyUp:
            router.keyUp(e.keyCode);
            break;
        case InputScript::Kind::Resize:
            // Without a callback the event is used up and does nothing.
            if (resize_) {
                resize_(e.width, e.height);
            }
            break;
        case InputScript::Kind::WindowKey:
            if (windowKey_) {
                windowKey_(e.sdlKey, e.sdlModifiers);
            }
            break;
        }
    }
}

} // namespace platform
