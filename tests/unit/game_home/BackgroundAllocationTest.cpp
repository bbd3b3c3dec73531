#include "HomeHarness.hpp"
#include "framework/display/ViewPort.hpp"
#include "game/menus/AnimatedBackground.hpp"
#include "tests/support/AllocationCounter.hpp"

namespace keyrush::testing {
namespace {

class BackgroundAllocationTest : public HomeHarness {};

TEST_F(BackgroundAllocationTest, DriftingAllocatesNothingPerFrame) {
    auto background = std::make_shared<AnimatedBackground>();
    halcyon::StageUIController::getInstance().addBackground(background);
    frames(5);
    // Many frames, so circles leave on the left and are set out again on the right; the window
    // changes shape on the way, which the background follows without allocating.
    const std::size_t before = allocation_counter::count();
    background->update(halcyon::FrameEvent{});
    halcyon::ViewPort::getInstance().measureScreen(1600, 1000);
    for (int i = 0; i < 2000; ++i) {
        background->update(halcyon::FrameEvent{});
    }
    EXPECT_EQ(allocation_counter::count(), before);
    int reentered = 0;
    for (const auto& c : background->smallCircles) {
        reentered += c->x() > 0.0 ? 1 : 0;
    }
    EXPECT_GT(reentered, 0) << "the frames covered re-entries";
}

} // namespace
} // namespace keyrush::testing
