// The results screen rendered headless as a player sees it after a new best with three stars,
// at a tablet and a phone size. The PNGs are kept next to the test binary (screenshots/).
#include "platform/display/Snapshot.hpp"
#include "tests/support/ScreenshotPixels.hpp"
#include "tests/unit/results/ResultsHarness.hpp"

#include <functional>

namespace keyrush::testing {
namespace {

using screenshot_pixels::Rgb;

struct ScreenSize {
    int width;
    int height;
};

class ResultsScreenshotTest : public ResultsHarness, public ::testing::WithParamInterface<ScreenSize> {
protected:
    void SetUp() override {
        ResultsHarness::SetUp();
        const auto [w, h] = GetParam();
        resize(w, h);
    }

    platform::PixelImage shoot(const std::string& name) {
        platform::PixelImage image = platform::Snapshot::ofStage(*stage);
        const auto [w, h] = GetParam();
        screenshot_pixels::keep(image, name, w, h);
        return image;
    }
    // How many pixels of an element's stage rectangle pass a test.
    int count(const platform::PixelImage& image, const platform::DisplayObject& element,
              const std::function<bool(Rgb)>& test) const {
        const auto r = element.boundsIn(nullptr);
        const auto a = stage->toPixels({r.x, r.y});
        const auto b = stage->toPixels({r.x + r.width, r.y + r.height});
        int n = 0;
        for (int y = std::max(0, int(a.y)); y < std::min(image.height, int(b.y)); ++y) {
            for (int x = std::max(0, int(a.x)); x < std::min(image.width, int(b.x)); ++x) {
                n += test(screenshot_pixels::at(image, x, y)) ? 1 : 0;
            }
        }
        return n;
    }
    int countNear(const platform::PixelImage& image, const platform::DisplayObject& element, Rgb colour,
                  int tolerance) const {
        return count(image, element, [&](Rgb p) { return screenshot_pixels::near(p, colour, tolerance); });
    }
    // Pixels per design unit squared: areas scale with it.
    double area() const { return stage->displayScale() * stage->displayScale(); }
    [[nodiscard]] bool inside(const platform::DisplayObject& element) const {
        const auto r = element.boundsIn(nullptr);
        return r.y >= stage->visibleTop() && r.y + r.height <= 1024.0 && r.x >= 0.0 && r.x + r.width <= 768.0;
    }
};

// Amber to gold, as the lit stars are drawn.
bool amber(Rgb p) {
    return p.r > 220 && p.g > 130 && p.g < 235 && p.b < 140;
}
constexpr Rgb kCoral{0xFF, 0x6F, 0x61};
constexpr Rgb kInk{0x3B, 0x2F, 0x4A};

TEST_P(ResultsScreenshotTest, ANewBestWithThreeStars) {
    progress().setSongStatus(1200, 1, "Ode to Joy", progress().selectedInstrumentId());
    progress().earnCoins(230);
    gameEnded(2480, 3, 18);
    auto screen = enter();
    frames(UNTIL_BUTTONS + 60);
    ASSERT_TRUE(screen->isBooked());
    ASSERT_TRUE(screen->isActive);
    const auto image = shoot("results_newbest");

    EXPECT_EQ(screen->scoreTxt->text(), "2480");
    EXPECT_EQ(screen->bestScoreBox->bestScoreText->text(), "2480");
    ASSERT_TRUE(screen->bestScoreBox->newLabel->visible());
    // Everything of the screen is on it, below the top bar.
    const auto bar = screen->topBar->boundsIn(nullptr);
    for (const auto& part : std::vector<std::shared_ptr<platform::DisplayObject>>{
             screen->songName, screen->scoreTxt, screen->bestScoreBox, screen->bottomHud}) {
        SCOPED_TRACE(part->name());
        const auto r = part->boundsIn(nullptr);
        EXPECT_TRUE(inside(*part)) << r.x << "," << r.y << " " << r.width << "x" << r.height;
        EXPECT_GT(part->boundsIn(nullptr).y, bar.y + bar.height - 20.0);
    }
    // The stars (their bounds include the hidden sparkles): centres and half a star inside.
    for (int i : {0, ResultStarHud::STARS - 1}) {
        const double x = screen->starHud->x() + screen->starHud->star(i)->x();
        EXPECT_GT(x - 60.0, 0.0);
        EXPECT_LT(x + 60.0, 768.0);
    }
    EXPECT_LT(screen->y() + GameOverScreen::STARS_Y + 60.0, 1024.0);
    // The coral title plate with white letters.
    EXPECT_GT(countNear(image, *screen->songName, kCoral, 40), int(25000 * area()));
    EXPECT_GT(countNear(image, *screen->songName->songName, {255, 255, 255}, 30), int(600 * area()));
    // The score in dark ink, large.
    EXPECT_GT(countNear(image, *screen->scoreTxt, kInk, 50), int(8000 * area()));
    // Three lit stars, two unlit.
    for (int i = 0; i < ResultStarHud::STARS; ++i) {
        SCOPED_TRACE(i);
        const int lit = count(image, *screen->starHud->star(i), amber);
        if (i < 3) {
            EXPECT_GT(lit, int(2500 * area()));
        } else {
            EXPECT_LT(lit, int(400 * area())) << "at most the edge of the lit neighbour";
        }
    }
    // The coral "NEW" badge and the white "NEW" on it.
    EXPECT_GT(countNear(image, *screen->bestScoreBox->newLabel, kCoral, 40), int(2000 * area()));
    EXPECT_GT(countNear(image, *screen->bestScoreBox->newLabel->label, {255, 255, 255}, 40),
              int(100 * area()));
    // The coral play button between two white ones.
    EXPECT_GT(countNear(image, *screen->bottomHud->playBtn, kCoral, 40), int(10000 * area()));
    EXPECT_GT(countNear(image, *screen->bottomHud->menuBtn, {255, 255, 255}, 6), int(6000 * area()));
    EXPECT_GT(countNear(image, *screen->bottomHud->shareBtn, {255, 255, 255}, 6), int(6000 * area()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResultsScreenshotTest,
                         ::testing::Values(ScreenSize{768, 1024}, ScreenSize{1080, 1920}),
                         [](const ::testing::TestParamInfo<ScreenSize>& size) {
                             return std::to_string(size.param.width) + "x" +
                                    std::to_string(size.param.height);
                         });

} // namespace
} // namespace keyrush::testing
