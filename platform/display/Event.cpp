/*
 * Spells out the names of event types. EventDispatcher matches listeners to events by comparing
 * this text, so two types must not share a spelling, and a listener registered under a differently
 * spelled name is not called.
 */
#include "platform/display/Event.hpp"

namespace platform {

const std::string Event::MOUSE_DOWN = "mouseDown";
const std::string Event::MOUSE_UP = "mouseUp";
const std::string Event::CLICK = "click";
const std::string Event::MOUSE_MOVE = "mouseMove";
const std::string Event::MOUSE_OUT = "mouseOut";
const std::string Event::TOUCH_BEGIN = "touchBegin";
const std::string Event::TOUCH_MOVE = "touchMove";
const std::string Event::TOUCH_END = "touchEnd";
const std::string Event::KEY_DOWN = "keyDown";
const std::string Event::ENTER_FRAME = "enterFrame";
const std::string Event::ADDED_TO_STAGE = "addedToStage";
const std::string Event::REMOVED_FROM_STAGE = "removedFromStage";
const std::string Event::ACTIVATE = "activate";
const std::string Event::DEACTIVATE = "deactivate";

} // namespace platform
