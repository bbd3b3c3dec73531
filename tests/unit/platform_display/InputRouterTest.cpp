/*
 * Feeds raw mouse, touch and key input to an InputRouter and checks the events that come out on
 * the display tree. The stage's listeners turn what they hear into short text lines in a shared
 * log, which the tests compare as a whole, so order, missing events and extra events all count.
 * Events aimed at a button reach the log because they travel on to the stage that holds it.
 */
#include "platform/input/InputRouter.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Stage.hpp"

#include "TestPictures.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Two 100x100 buttons side by side; the stage logs every pointer event it hears.
struct Scene {
    // Declaration order matters here: button() adds to the stage while left and right are being
    // initialised, and the router takes a reference to the same stage.
    std::shared_ptr<Stage> stage = std::make_shared<Stage>();
    std::shared_ptr<Container> left = button("left", 0);
    std::shared_ptr<Container> right = button("right", 200);
    InputRouter router{*stage};
    std::vector<std::string> log;

    std::shared_ptr<Container> button(const std::string& name, double x) {
        auto b = stage->addChild(std::make_shared<Container>());
        b->setName(name);
        // With x at 0 and 200 and pictures 100 wide, the buttons cover 0..100 and 200..300,
        // leaving a gap between them. Points such as (500,500) hit neither.
        b->setX(x);
        b->addChild(std::make_shared<Bitmap>(solidImage(100, 100, 0xFF0000)));
        return b;
    }
    Scene() {
        for (const char* type : {Event::MOUSE_DOWN, Event::MOUSE_UP, Event::CLICK, Event::MOUSE_OUT,
                                 Event::TOUCH_BEGIN, Event::TOUCH_END, Event::KEY_DOWN}) {
            // The lambda captures this and writes to log, so a Scene has to stay where it was
            // built; a copy's stage would still log into the first object.
            stage->addEventListener(type, Listener(ListenerToken{this, 0}, [this](Event& e) {
                                        std::string entry(e.type());
                                        entry.append(" ").append(e.targetAs<DisplayObject>()->name());
                                        if (e.type() == Event::TOUCH_BEGIN || e.type() == Event::TOUCH_END) {
                                            entry.append(" #").append(std::to_string(e.touchPointID));
                                            if (e.isPrimaryTouchPoint) {
                                                entry.append(" primary");
                                            }
                                        }
                                        if (e.type() == Event::KEY_DOWN) {
                                            entry.append(" ").append(std::to_string(e.keyCode));
                                        }
                                        log.push_back(entry);
                                    }));
        }
    }
};

using Log = std::vector<std::string>;

TEST(InputRouter, PressAndReleaseOnOneObjectClick) {
    Scene s;
    s.router.mouseDown({50, 50});
    s.router.mouseUp({60, 60});
    EXPECT_EQ(s.log, (Log{"mouseDown left", "mouseUp left", "click left"}));
}

TEST(InputRouter, LeavingAPressedObjectSendsMouseOutAndNoClick) {
    Scene s;
    s.router.mouseDown({50, 50});
    // The move onto the right button already sends mouseOut to left, so the release must not send
    // it again. The right button gets mouseUp but no click, because the press began elsewhere.
    s.router.mouseMove({250, 50});
    s.router.mouseUp({250, 50});
    EXPECT_EQ(s.log, (Log{"mouseDown left", "mouseOut left", "mouseUp right"}));
}

TEST(InputRouter, ReleaseElsewhereWithoutMovesStillSendsMouseOut) {
    Scene s;
    s.router.mouseDown({50, 50});
    // No mouseMove reported that the pointer left, so the release itself has to produce the
    // missing mouseOut, ahead of the mouseUp.
    s.router.mouseUp({500, 500});
    EXPECT_EQ(s.log, (Log{"mouseDown left", "mouseOut left", "mouseUp stage"}));
}

TEST(InputRouter, EventsCarryStageAndLocalCoordinates) {
    Scene s;
    double sx = 0, lx = 0, ly = 0;
    s.right->addEventListener(Event::MOUSE_DOWN, Listener(ListenerToken{nullptr, 1}, [&](Event& e) {
                                  sx = e.stageX;
                                  lx = e.localX;
                                  ly = e.localY;
                              }));
    // The right button sits at x = 200, so stage x 230 becomes local x 30; its y is 0, so local y
    // stays 40.
    s.router.mouseDown({230, 40});
    EXPECT_DOUBLE_EQ(sx, 230);
    EXPECT_DOUBLE_EQ(lx, 30);
    EXPECT_DOUBLE_EQ(ly, 40);
}

TEST(InputRouter, PrimaryFingerAlsoActsAsThePointer) {
    Scene s;
    s.router.touchBegin(7, {50, 50});
    s.router.touchBegin(8, {250, 50}); // second finger: touch events only
    s.router.touchEnd(8, {250, 50});
    s.router.touchEnd(7, {50, 50});
    // Touch events come before the mouse events made from them, and finger 8 yields no mouseDown
    // or mouseUp although it lands on another button.
    EXPECT_EQ(s.log, (Log{"touchBegin left #7 primary", "mouseDown left", "touchBegin right #8",
                          "touchEnd right #8", "touchEnd left #7 primary", "mouseUp left", "click left"}));
    EXPECT_EQ(s.router.activeTouches(), 0u);
}

TEST(InputRouter, RepeatedOrUnknownTouchesAreIgnored) {
    Scene s;
    // Finger 3 never began, so its end leaves no trace, and the second begin of finger 1 must not
    // cause a second press.
    s.router.touchEnd(3, {50, 50});
    s.router.touchBegin(1, {50, 50});
    s.router.touchBegin(1, {50, 50});
    EXPECT_EQ(s.log, (Log{"touchBegin left #1 primary", "mouseDown left"}));
}

TEST(InputRouter, KeysGoToTheStage) {
    Scene s;
    s.router.keyDown('E');
    EXPECT_EQ(s.log, (Log{"keyDown stage 69"}));
}

TEST(InputRouter, ObjectRemovedOnPressGetsNoClick) {
    Scene s;
    // The button leaves the stage in the middle of its own mouseDown, yet the stage still hears
    // that event. The release at the same point then finds only the stage, and the removed button
    // gets neither mouseOut nor click.
    s.left->addEventListener(Event::MOUSE_DOWN, Listener(ListenerToken{nullptr, 2},
                                                         [&](Event&) { s.stage->removeChild(s.left); }));
    s.router.mouseDown({50, 50});
    s.router.mouseUp({50, 50});
    EXPECT_EQ(s.log, (Log{"mouseDown left", "mouseUp stage"}));
}

} // namespace
