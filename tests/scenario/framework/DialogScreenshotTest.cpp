// Dialogs rendered headless as a player would see them, at two screen sizes; the PNGs are
// kept next to the test binary (screenshots/) for people to look at.
#include "framework/Core.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/display/dialogs/AlertDialog.hpp"
#include "framework/display/dialogs/PauseDialog.hpp"
#include "framework/display/dialogs/Shadow.hpp"
#include "framework/display/ui/SolidRectangle.hpp"
#include "framework/templates/Game.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "platform/core/FrameLoop.hpp"
#include "platform/display/ImageFile.hpp"
#include "platform/display/PictureLibrary.hpp"
#include "platform/display/Snapshot.hpp"
#include "platform/display/Stage.hpp"
#include "platform/tween/TweenEngine.hpp"

#include "tests/support/ScreenshotPixels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace halcyon {
namespace {

constexpr std::uint32_t kPaper = 0xE6D7D0;
constexpr std::uint32_t kTile = 0x1E1A22;
constexpr std::uint32_t kSpan = 0xFF3366;

using screenshot_pixels::at;
using screenshot_pixels::near;
using screenshot_pixels::Rgb;

// Splits a packed 0xRRGGBB value into channels: 0xFF3366 gives 255, 51, 102.
Rgb rgbOf(std::uint32_t c) {
    return {int((c >> 16U) & 0xFFU), int((c >> 8U) & 0xFFU), int(c & 0xFFU)};
}

// The colour the board should have under the shadow. Each channel is blended as board * (1 -
// opacity) + shadow * opacity and rounded, with both values read from Shadow, so a restyled shadow
// moves the expectation with it.
Rgb dimmed(std::uint32_t c) {
    const Rgb base = rgbOf(c);
    const Rgb shade = rgbOf(Shadow::COLOR);
    const auto mix = [](int a, int b) {
        return int(std::lround(a * (1 - Shadow::OPACITY) + b * Shadow::OPACITY));
    };
    return {mix(base.r, shade.r), mix(base.g, shade.g), mix(base.b, shade.b)};
}

// In pixels. The structured bindings in the fixture unpack it by position, so width has to stay
// first.
struct ScreenSize {
    int width;
    int height;
};

class DialogScreenshotTest : public ::testing::TestWithParam<ScreenSize> {
protected:
    void SetUp() override {
        // Clears singletons left by an earlier test before anything below asks for one.
        SingletonRegistry::instance().resetAll();
        const auto [w, h] = GetParam();
        platform::PictureLibrary::getInstance().setDirectory(std::string(KEYRUSH_SOURCE_DIR) +
                                                             "/assets/library");
        stage = std::make_shared<platform::Stage>();
        stage->resize(w, h);
        stage->setBackgroundColor(kPaper);
        platform::PictureLibrary::getInstance().setDisplayScale(stage->displayScale());
        tweens = std::make_shared<platform::TweenEngine>();
        tweens->install(loop);
        // The task holds its own shared pointer to the stage, so the stage lives until the loop is
        // destroyed, even after TearDown has reset the fixture's pointer.
        loop.add(platform::FramePhase::Tasks, [s = stage](double) { s->enterFrame(); });
        CoreContext context;
        context.stage = stage;
        context.tweens = tweens;
        context.osDescription = "Linux";
        game = std::make_shared<Game>(std::move(context));
        // The screen measures like a phone would, so the design area meets every edge.
        ViewPort::getInstance().measureScreen(w, h);
        const auto& vp = ViewPort::getInstance();
        // A game board under the dialog: paper with dark tiles, over the whole screen.
        game->addChild(
            std::make_shared<SolidRectangle>(0, vp.getScreenTop(), 768, vp.getScreenHeight(), kPaper));
        // Visits lanes 0 and 2 only, giving tiles at x 8 to 184 and 392 to 568. The lanes between
        // them stay bare paper.
        for (int lane = 0; lane < 4; lane += 2) {
            game->addChild(
                std::make_shared<SolidRectangle>(192.0 * lane + 8, vp.getScreenTop() + 40, 176, 300, kTile));
        }
        stage->addChild(game);
    }
    void TearDown() override {
        // The singletons go first, while the game, tweens and stage they may refer to are still
        // held here.
        SingletonRegistry::instance().resetAll();
        game.reset();
        tweens.reset();
        stage.reset();
    }

    platform::PixelImage shoot(const std::string& name) {
        // Thirty steps of 1/60 s make half a second of animation time, however long the machine
        // takes. An entry animation longer than that would be caught midway and upset the position
        // checks.
        for (int i = 0; i < 30; ++i) {
            loop.runFrame(1.0 / 60.0); // entry animations finish
        }
        platform::PixelImage image = platform::Snapshot::ofStage(*stage);
        const auto [w, h] = GetParam();
        screenshot_pixels::keep(image, name, w, h);
        return image;
    }

    Rgb atDesign(const platform::PixelImage& image, double x, double y) const {
        const auto p = stage->toPixels({x, y});
        // Converting to whole pixels can land one past the last row or column for a point on the
        // far edge, so both coordinates are clamped into the image.
        return at(image, std::clamp(int(p.x), 0, image.width - 1), std::clamp(int(p.y), 0, image.height - 1));
    }
    // How many pixels of a design rectangle are within tolerance of a colour.
    int count(const platform::PixelImage& image, double x0, double y0, double x1, double y1, Rgb colour,
              int tolerance) const {
        // The result is a number of real pixels, not a share of the area, so the same design
        // rectangle yields more on the larger screen. Minimums in the tests have to hold for the
        // smaller one.
        return screenshot_pixels::countNear(image, stage->toPixels({x0, y0}), stage->toPixels({x1, y1}),
                                            colour, tolerance);
    }
    void expectShadowEverywhere(const platform::PixelImage& image) const {
        const Rgb paper = dimmed(kPaper);
        // The four corners, then points two pixels in from the top and left edges. All of them
        // miss the tiles, which start 8 units in and 40 down, so plain dimmed paper is expected.
        for (auto [x, y] : {std::pair{0, 0},
                            {image.width - 1, 0},
                            {0, image.height - 1},
                            {image.width - 1, image.height - 1},
                            {image.width / 2, 2},
                            {2, image.height / 2}}) {
            EXPECT_TRUE(near(at(image, x, y), paper, 3)) << "pixel " << x << "," << y << " not dimmed";
        }
        // This point lies inside the lane 0 tile, which covers x 8 to 184 and 40 to 340 below the
        // screen top.
        const auto tile = stage->toPixels({100, ViewPort::getInstance().getScreenTop() + 60});
        EXPECT_TRUE(near(at(image, int(tile.x), int(tile.y)), dimmed(kTile), 3))
            << "the top tile is dimmed too";
    }
    // The card's white spans the same distance each side of the screen's middle.
    void expectCentredCard(const platform::PixelImage& image, double designY) const {
        const auto p = stage->toPixels({0, designY});
        const int y = int(p.y);
        int left = -1;
        int right = -1;
        // Keeps the first and last near-white columns of the row. Text or other colours between
        // them don't matter, but white outside the card would widen the span.
        for (int x = 0; x < image.width; ++x) {
            if (near(at(image, x, y), {255, 255, 255}, 6)) {
                if (left < 0) {
                    left = x;
                }
                right = x;
            }
        }
        ASSERT_GE(left, 0) << "no card on row " << y;
        // Compares the margins: on a 1080-pixel row, left 100 and right 979 leave 100 columns on
        // each side. The next check rejects a narrow white patch that merely happens to be
        // centred.
        EXPECT_NEAR(left, image.width - 1 - right, 3);
        EXPECT_GT(right - left, image.width / 2);
    }

    platform::FrameLoop loop;
    std::shared_ptr<platform::Stage> stage;
    std::shared_ptr<platform::TweenEngine> tweens;
    std::shared_ptr<Game> game;
};

TEST_P(DialogScreenshotTest, AlertWithAColouredSpanOverADimmedBoard) {
    auto alert = std::make_shared<AlertDialog>();
    alert->setup("Not Enough!", "You need <font color='#FF3366'>500 coins</font>\nto unlock this song.",
                 std::make_shared<AlertIcon>(), AlertIcon::TYPE_EXCLAMATION_MARK);
    StageUIController::getInstance().addComponent(alert);
    // The labels are expected in capitals with the font markup removed, while the line break
    // survives.
    EXPECT_EQ(alert->txtTitle->shownText(), "NOT ENOUGH!");
    EXPECT_EQ(alert->txtMessage->shownText(), "YOU NEED 500 COINS\nTO UNLOCK THIS SONG.");
    const auto image = shoot("alert");

    expectShadowEverywhere(image);
    // Read after shoot(), so the offsets below are measured from where the dialog came to rest.
    const double top = alert->y();
    expectCentredCard(image, top + 600); // below the message, above the button
    EXPECT_TRUE(near(atDesign(image, 110, top + 560), {255, 255, 255}, 4)) << "white card";
    // Legible: ink in the title, the span's own colour in the message, white text on coral.
    EXPECT_GT(count(image, 110, top + 310, 660, top + 380, rgbOf(0x3B2F4A), 40), 200);
    // Text is matched with a wide tolerance because smoothed glyph edges blend with their
    // background. The flat button fill below gets 12 instead of 40.
    EXPECT_GT(count(image, 110, top + 410, 660, top + 520, rgbOf(kSpan), 40), 150);
    EXPECT_GT(count(image, 240, top + 640, 530, top + 736, rgbOf(0xFF6F61), 12), 2000);
    EXPECT_GT(count(image, 300, top + 660, 470, top + 716, {255, 255, 255}, 30), 60);
}

TEST_P(DialogScreenshotTest, PauseDialogOverADimmedBoard) {
    auto pause = std::make_shared<PauseDialog>();
    StageUIController::getInstance().addComponent(pause);
    const auto image = shoot("pause");
    expectShadowEverywhere(image);
    const double top = pause->y();
    expectCentredCard(image, top + 380);
    EXPECT_EQ(pause->btnResume->label->shownText(), "RESUME");
    EXPECT_GT(count(image, 200, top + 410, 570, top + 500, rgbOf(0xFF6F61), 12), 3000);
    // Asks for far fewer coral pixels than RESUME does, 400 against 3000, and with a looser match,
    // so coral lettering without a coral fill is enough.
    EXPECT_GT(count(image, 200, top + 540, 570, top + 630, rgbOf(0xFF6F61), 40), 400); // coral RESTART
}

INSTANTIATE_TEST_SUITE_P(Sizes, DialogScreenshotTest,
                         ::testing::Values(ScreenSize{768, 1024}, ScreenSize{1080, 1920}),
                         [](const ::testing::TestParamInfo<ScreenSize>& size) {
                             // Becomes the last part of the test name, such as 768x1024. Names
                             // must be unique and may hold only letters, digits and underscores.
                             return std::to_string(size.param.width) + "x" +
                                    std::to_string(size.param.height);
                         });

} // namespace
} // namespace halcyon
