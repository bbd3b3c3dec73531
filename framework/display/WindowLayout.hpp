#pragma once

namespace platform {
class Stage;
}

namespace halcyon {

// Follows the window's shape. On a resize the viewport measures the stage again and the current
// screen, the background and every overlay component lay themselves out again. A screen that
// cannot (a game in play, whose rows and speed come from the height it started with) keeps its
// layout: the stage then fits that layout's area whole into the window, and the next screen is
// laid out for the window as it is by then.
class WindowLayout {
public:
    // The stage's size changed.
    static void onResize(platform::Stage& stage);
    // A new screen is about to be made: a kept layout gives way to the window's own.
    static void beforeNewScreen(platform::Stage& stage);

private:
    static void measureAndLayOut(platform::Stage& stage, bool screenToo);
};

} // namespace halcyon
