/*
 * Compares easing curves with hand-worked values at the start, middle and end, then checks
 * properties that hold between those points.
 */
#include "platform/tween/Ease.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct EaseCase {
    Ease ease;
    const char* name;
    double at0, atHalf, at1;
};

// Values worked out by hand from the usual curve definitions (back overshoot 1.70158).
const EaseCase kCases[] = {
    {Ease::Linear, "linear", 0.0, 0.5, 1.0},
    {Ease::SineIn, "sineIn", 0.0, 1.0 - 0.70710678118654752, 1.0},
    {Ease::SineOut, "sineOut", 0.0, 0.70710678118654752, 1.0},
    {Ease::SineInOut, "sineInOut", 0.0, 0.5, 1.0},
    // 2.70158 * 0.125 - 1.70158 * 0.25
    {Ease::BackIn, "backIn", 0.0, -0.0876975, 1.0},
    // 1 - 2.70158 * 0.125 + 1.70158 * 0.25
    {Ease::BackOut, "backOut", 0.0, 1.0876975, 1.0},
    {Ease::BackInOut, "backInOut", 0.0, 0.5, 1.0},
    // 7.5625 * (0.5 - 1.5 / 2.75)^2 + 0.75
    {Ease::BounceIn, "bounceIn", 0.0, 1.0 - 0.765625, 1.0},
    {Ease::BounceOut, "bounceOut", 0.0, 0.765625, 1.0},
    {Ease::BounceInOut, "bounceInOut", 0.0, 0.5, 1.0},
};

TEST(EaseTest, EachCurveMatchesItsFormulaAtStartMiddleAndEnd) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(applyEase(c.ease, 0.0), c.at0, 1e-9);
        // The middle is where the curves differ, as they share the ends 0 and 1. For bounceOut,
        // 0.5 - 1.5 / 2.75 = -0.0454545; squared and times 7.5625 that is 0.015625, and adding
        // 0.75 gives 0.765625.
        EXPECT_NEAR(applyEase(c.ease, 0.5), c.atHalf, 1e-7);
        EXPECT_NEAR(applyEase(c.ease, 1.0), c.at1, 1e-9);
    }
}

TEST(EaseTest, InOutCurvesAreSymmetricAndBackOvershoots) {
    // Off the sample points: the in-out halves mirror each other; back dips below 0 early.
    for (const Ease e : {Ease::SineInOut, Ease::BackInOut, Ease::BounceInOut}) {
        // Mirroring about the middle means f(t) + f(1 - t) = 1.
        EXPECT_NEAR(applyEase(e, 0.2) + applyEase(e, 0.8), 1.0, 1e-9);
    }
    // With the back formula, 2.70158 * 0.008 - 1.70158 * 0.04 = -0.04645, so the curve must not be
    // clamped to the range 0 to 1.
    EXPECT_LT(applyEase(Ease::BackIn, 0.2), 0.0);
    EXPECT_GT(applyEase(Ease::BackOut, 0.8), 1.0);
    // Bounce-in at 0.25: 1 - bounceOut(0.75) = 1 - (7.5625 * (0.75 - 2.25 / 2.75)^2 + 0.9375)
    EXPECT_NEAR(applyEase(Ease::BounceIn, 0.25), 1.0 - (7.5625 * 0.0046487603305785 + 0.9375), 1e-9);
}

} // namespace
} // namespace platform
