/*
 * Feeds hand-made SDL events to the input translator and checks which events reach the stage. The
 * path runs from SdlInput through InputRouter to the Stage, whose listeners write each event as
 * one line of text with type, position and key code. Comparing the log shows dropped and repeated
 * events as well as wrong values.
 */
#include "platform/input/SdlInput.hpp"
#include "platform/display/Stage.hpp"
#include "platform/input/InputRouter.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

namespace {

struct Fixture {
    // The order of the members matters: the router needs the stage, and the input needs both.
    std::shared_ptr<Stage> stage = std::make_shared<Stage>();
    InputRouter router{*stage};
    SdlInput input{router, *stage};
    std::vector<std::string> log;
    Fixture() {
        stage->resize(1080, 1920);
        for (const char* type :
             {Event::MOUSE_DOWN, Event::TOUCH_BEGIN, Event::KEY_DOWN, Event::ACTIVATE, Event::DEACTIVATE}) {
            stage->addEventListener(type, Listener(ListenerToken{this, 0}, [this](Event& e) {
                                        log.push_back(std::string(e.type()) + " " +
                                                      std::to_string(static_cast<int>(e.stageX)) + "," +
                                                      std::to_string(static_cast<int>(e.stageY)) + " k" +
                                                      std::to_string(e.keyCode));
                                    }));
        }
    }
};

SDL_Event mouseDown(int x, int y, Uint32 which) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

TEST(SdlInput, MouseFromTouchIsDroppedAndRealMouseIsScaledToDesignUnits) {
    Fixture f;
    SDL_Event synthetic = mouseDown(540, 1920, SDL_TOUCH_MOUSEID);
    f.input.handle(synthetic);
    EXPECT_TRUE(f.log.empty());
    SDL_Event real = mouseDown(540, 1920, 0);
    // Each axis scales on its own: 540 / 1080 * 768 = 384 and 1920 / 1920 * 1024 = 1024.
    f.input.handle(real);
    EXPECT_EQ(f.log, std::vector<std::string>{"mouseDown 384,1024 k0"});
}

TEST(SdlInput, FingersBecomeTouchesWithIdsInDesignUnits) {
    Fixture f;
    SDL_Event down{};
    down.type = SDL_FINGERDOWN;
    down.tfinger.fingerId = 123456789;
    // SDL gives finger positions as fractions of the window, not pixels, so 0.5 and 1.0 become 384
    // and 1024.
    down.tfinger.x = 0.5f;
    down.tfinger.y = 1.0f;
    f.input.handle(down);
    ASSERT_EQ(f.log.size(), 2u); // the touch, then the primary finger's pointer press
    EXPECT_EQ(f.log[0], "touchBegin 384,1024 k0");
    EXPECT_EQ(f.router.activeTouches(), 1u);
    // Copied from the press to keep the finger id, by which the release finds its touch.
    SDL_Event up = down;
    up.type = SDL_FINGERUP;
    f.input.handle(up);
    EXPECT_EQ(f.router.activeTouches(), 0u);
}

TEST(SdlInput, KeysAndFocus) {
    Fixture f;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_e;
    f.input.handle(key);
    key.key.repeat = 1; // auto-repeat is not a new press
    f.input.handle(key);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    f.input.handle(focus);
    f.input.handle(focus); // only changes count
    // Minimising while already inactive must not log a second deactivate; the next entry comes
    // when focus returns.
    focus.window.event = SDL_WINDOWEVENT_MINIMIZED;
    f.input.handle(focus);
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    f.input.handle(focus);
    // The key code is 69, the capital E, although SDL reports the key as a lower-case e.
    EXPECT_EQ(f.log, (std::vector<std::string>{"keyDown 0,0 k69", "deactivate 0,0 k0", "activate 0,0 k0"}));
}

} // namespace
