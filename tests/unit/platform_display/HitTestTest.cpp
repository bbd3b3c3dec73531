/*
 * Checks which display object a pointer position resolves to, through pointerTarget on the stage
 * and hitTestPoint on a single object. Each test builds a fresh Scene of two overlapping
 * containers, changes visibility, mouse flags or the transform, and compares the object returned
 * with the one expected. The pictures supply the area that can be hit, while the containers around
 * them are usually what is returned.
 */
#include "platform/display/Bitmap.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextLabel.hpp"

#include "TestPictures.hpp"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// stage
//   back: Container at (0,0) holding a 200x200 picture
//   button: Container at (50,50) holding a 100x100 picture   (above back)
struct Scene {
    // Members are initialised in declaration order, so the stage must come first: the initialisers
    // below add children to it. Adding back before button is what puts button on top.
    std::shared_ptr<Stage> stage = std::make_shared<Stage>();
    std::shared_ptr<Container> back = stage->addChild(std::make_shared<Container>());
    std::shared_ptr<Bitmap> backPic =
        back->addChild(std::make_shared<Bitmap>(solidImage(200, 200, 0x00FF00)));
    std::shared_ptr<Container> button = stage->addChild(std::make_shared<Container>());
    std::shared_ptr<Bitmap> buttonPic =
        button->addChild(std::make_shared<Bitmap>(solidImage(100, 100, 0xFF0000)));
    Scene() { button->setPosition(50, 50); }
};

TEST(HitTest, TopmostContainerOfThePictureTakesThePointer) {
    Scene s;
    EXPECT_EQ(s.stage->pointerTarget({100, 100}), s.button.get()); // over both: the upper one
    EXPECT_EQ(s.stage->pointerTarget({10, 10}), s.back.get());
    EXPECT_EQ(s.stage->pointerTarget({500, 500}), s.stage.get()); // nothing: the stage
}

TEST(HitTest, FlagsAndVisibilityDecideTheTarget) {
    struct Case {
        const char* what;
        bool buttonVisible, buttonEnabled, buttonChildren, picEnabled, backEnabled;
        const char* expected;
    };
    // Each row is probed at (100,100), which lies inside both pictures, so only the flags decide
    // the answer. With the button disabled the hit falls through to back, and with back disabled
    // as well it ends at the stage.
    const Case cases[] = {
        {"plain", true, true, true, false, true, "button"},
        {"hidden button lets the back take it", false, true, true, false, true, "back"},
        {"disabled button is transparent", true, false, true, false, true, "back"},
        {"enabled picture is the target itself", true, true, true, true, true, "buttonPic"},
        {"mouseChildren off: the button takes its picture's hits", true, true, false, true, true, "button"},
        {"nothing enabled below: the stage", true, false, true, false, false, "stage"},
    };
    for (const Case& c : cases) {
        Scene s;
        s.button->setVisible(c.buttonVisible);
        s.button->setMouseEnabled(c.buttonEnabled);
        s.button->setMouseChildren(c.buttonChildren);
        s.buttonPic->setMouseEnabled(c.picEnabled);
        s.back->setMouseEnabled(c.backEnabled);
        const DisplayObject* t = s.stage->pointerTarget({100, 100});
        // Turning the pointer into a name makes a failure readable; a null or unexpected object
        // becomes "other" and fails the comparison.
        const std::string got = t == s.button.get()      ? "button"
                                : t == s.back.get()      ? "back"
                                : t == s.buttonPic.get() ? "buttonPic"
                                : t == s.stage.get()     ? "stage"
                                                         : "other";
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(HitTest, RotatedAndScaledObjectsAreHitWhereTheyAreDrawn) {
    Scene s;
    s.button->setPosition(400, 100);
    s.button->setRotation(90); // covers x 300..400, y 100..200
    s.button->setScaleY(0.5);  // now x 350..400
    // A quarter turn maps local (x, y) to (400 - y, 100 + x). With y halved, stage point (375,150)
    // comes from picture point (50,50), a hit, while (325,150) would need y = 150, beyond the
    // picture's 100 rows.
    EXPECT_TRUE(s.button->hitTestPoint(375, 150));
    EXPECT_FALSE(s.button->hitTestPoint(325, 150));
    EXPECT_FALSE(s.button->hitTestPoint(450, 150));
    EXPECT_EQ(s.stage->pointerTarget({375, 150}), s.button.get());
    EXPECT_EQ(s.stage->pointerTarget({325, 150}), s.stage.get());
}

TEST(HitTest, InvisibleChildDoesNotCountForItsParent) {
    Scene s;
    // The button itself stays visible and enabled, but its only picture is hidden, so it has no
    // area left to hit.
    s.buttonPic->setVisible(false);
    EXPECT_FALSE(s.button->hitTestPoint(100, 100));
    EXPECT_EQ(s.stage->pointerTarget({100, 100}), s.back.get());
}

} // namespace
