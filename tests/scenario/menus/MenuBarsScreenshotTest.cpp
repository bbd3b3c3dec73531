// The menu bars rendered headless as a player sees them, at a tablet and a phone size, with
// balances, a coin gain being counted and the free-coins offer ready. The PNGs are kept
// next to the test binary (screenshots/) for people to look at.
#include "game/menus/CurrencyInfoDialog.hpp"
#include "game/menus/SimpleTopBar.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/ImageFile.hpp"
#include "platform/display/Snapshot.hpp"
#include "tests/support/ScreenshotPixels.hpp"
#include "tests/unit/game_menus/MenuHarness.hpp"

#include <cmath>
#include <cstdio>

namespace keyrush::testing {
namespace {

using screenshot_pixels::at;
using screenshot_pixels::near;
using screenshot_pixels::Rgb;

struct ScreenSize {
    int width;
    int height;
};

// A soft vertical wash from peach to lavender, as the menus' backdrop.
std::shared_ptr<platform::Bitmap> backdrop() {
    const auto& vp = halcyon::ViewPort::getInstance();
    platform::PixelImage image;
    image.width = 8;
    image.height = static_cast<int>(std::ceil(vp.getScreenHeight())) + 2;
    image.rgba.resize(image.stride() * image.height);
    for (int y = 0; y < image.height; ++y) {
        const double t = static_cast<double>(y) / image.height;
        const auto mix = [t](int a, int b) {
            return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
        };
        for (int x = 0; x < image.width; ++x) {
            auto* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
            p[0] = mix(0xFF, 0xEE);
            p[1] = mix(0xE4, 0xE6);
            p[2] = mix(0xDA, 0xFA);
            p[3] = 255;
        }
    }
    auto bitmap = std::make_shared<platform::Bitmap>(std::move(image));
    bitmap->setScaleX(768.0 / 8.0);
    bitmap->setY(vp.getScreenTop() - 1.0);
    return bitmap;
}

class MenuBarsScreenshotTest : public MenuHarness, public ::testing::WithParamInterface<ScreenSize> {
protected:
    void SetUp() override {
        MenuHarness::SetUp();
        const auto [w, h] = GetParam();
        resize(w, h);
        halcyon::StageUIController::getInstance().addBackground(backdrop());
        progress().earnCoins(1225);
        progress().earnNotes(123456);
        const auto& statuses = progress().getArrayfiedSongStatuses();
        progress().setSongStatus(900, 5, statuses[0]->songName, progress().selectedInstrumentId());
        progress().setSongStatus(300, 2, statuses[1]->songName, progress().selectedInstrumentId());
        setVideoReady(true);
    }

    platform::PixelImage shoot(const std::string& name) {
        platform::PixelImage image = platform::Snapshot::ofStage(*stage);
        const auto [w, h] = GetParam();
        screenshot_pixels::keep(image, name, w, h);
        return image;
    }
    // How many pixels of an element's stage rectangle are within tolerance of a colour.
    int count(const platform::PixelImage& image, const platform::DisplayObject& element, Rgb colour,
              int tolerance) const {
        const auto r = element.boundsIn(nullptr);
        return screenshot_pixels::countNear(image, stage->toPixels({r.x, r.y}),
                                            stage->toPixels({r.x + r.width, r.y + r.height}), colour,
                                            tolerance);
    }
    // Pixels per design unit squared: areas scale with it.
    double area() const { return stage->displayScale() * stage->displayScale(); }
};

TEST_P(MenuBarsScreenshotTest, TopBarWithBalancesAndTheTabBar) {
    auto screen = open<FirstMenuScreen>();
    auto bar = std::dynamic_pointer_cast<SimpleTopBar>(screen->topBar);
    ASSERT_NE(bar, nullptr);
    progress().earnCoins(25);
    bar->updateAllValues(); // a reward just paid: "+25" drops under the coins
    frames(40);
    ASSERT_EQ(bar->coinItem->label->text(), "1250");
    EXPECT_EQ(bar->noteItem->label->text(), "123.5K");
    EXPECT_EQ(bar->starItem->label->text(), "7");
    const auto image = shoot("menubars");

    // The top bar is at the top of the visible screen, whatever its height.
    const auto top = bar->boundsIn(nullptr);
    EXPECT_NEAR(top.y, stage->visibleTop(), 40.0);
    // White pills, a gold coin, a violet note, an amber star, the coral free button.
    EXPECT_GT(count(image, *bar->coinItem, {255, 255, 255}, 4), int(6000 * area()));
    EXPECT_GT(count(image, *bar->coinItem->icon, {0xF5, 0xB8, 0x00}, 40), int(300 * area()));
    EXPECT_GT(count(image, *bar->noteItem->icon, {0x8B, 0x5C, 0xF6}, 40), int(300 * area()));
    EXPECT_GT(count(image, *bar->starItem->icon, {0xFF, 0xB0, 0x20}, 40), int(300 * area()));
    EXPECT_GT(count(image, *bar->btnFreeCoins, {0xFF, 0x6F, 0x61}, 30), int(1500 * area()));
    // Dark ink digits in the pills, and the coral badge with white "+25".
    EXPECT_GT(count(image, *bar->coinItem->label, {0x3B, 0x2F, 0x4A}, 60), int(80 * area()));
    ASSERT_TRUE(bar->coinItem->addOn->visible());
    EXPECT_GT(count(image, *bar->coinItem->addOn, {0xFF, 0x6F, 0x61}, 30), int(800 * area()));
    // The tab bar: a white card at the bottom, the current tab on coral.
    auto bottom = screen->bottomBar;
    EXPECT_GT(count(image, *bottom, {255, 255, 255}, 4), int(40000 * area()));
    EXPECT_GT(count(image, *bottom->homeButton, {0xFF, 0x6F, 0x61}, 30), int(4000 * area()));
    EXPECT_LT(count(image, *bottom->musicButton, {0xFF, 0x6F, 0x61}, 30), int(50 * area()));
}

TEST_P(MenuBarsScreenshotTest, CoinsExplainedOverTheMenus) {
    auto screen = open<FirstMenuScreen>();
    auto bar = std::dynamic_pointer_cast<SimpleTopBar>(screen->topBar);
    tap(bar->coinItem);
    frames(30);
    auto dialog = halcyon::StageUIController::getInstance().findComponentByClass<CurrencyInfoDialog>();
    ASSERT_NE(dialog, nullptr);
    const auto image = shoot("coininfo");
    EXPECT_EQ(dialog->txtAmount->text(), "1225");
    EXPECT_GT(count(image, *dialog->icon, {0xF5, 0xB8, 0x00}, 40), int(400 * area()));
    EXPECT_GT(count(image, *dialog->btnOK, {0xFF, 0x6F, 0x61}, 12), int(2000 * area()));
    EXPECT_GT(count(image, *dialog->txtAmount, {0x3B, 0x2F, 0x4A}, 60), int(150 * area()));
}

TEST_P(MenuBarsScreenshotTest, OnTheBonusScreenTheFreeCoinsButtonIsGreyedAndTheBadgeHidden) {
    auto first = open<FirstMenuScreen>();
    first->bottomBar->setBonusEnabled(true);
    frames(2);
    auto shown = shoot("bonusbadge");
    auto badge = first->bottomBar->bonusButton->alertIcon;
    ASSERT_TRUE(badge->visible());
    EXPECT_GT(count(shown, *badge, {0xFF, 0xB0, 0x20}, 40), int(60 * area())) << "an amber badge on the tab";

    auto bonus = open<BonusMenuScreen>();
    auto bar = std::dynamic_pointer_cast<SimpleTopBar>(bonus->topBar);
    const auto image = shoot("bonusscreen");
    EXPECT_FALSE(badge->visible());
    EXPECT_FALSE(bar->btnFreeCoins->isActive());
    EXPECT_LT(count(image, *bar->btnFreeCoins, {0xFF, 0x6F, 0x61}, 30), int(20 * area())) << "no coral left";
    EXPECT_GT(count(image, *bonus->bottomBar->bonusButton, {0xFF, 0x6F, 0x61}, 30), int(4000 * area()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenuBarsScreenshotTest,
                         ::testing::Values(ScreenSize{768, 1024}, ScreenSize{1080, 1920}),
                         [](const ::testing::TestParamInfo<ScreenSize>& size) {
                             return std::to_string(size.param.width) + "x" +
                                    std::to_string(size.param.height);
                         });

} // namespace
} // namespace keyrush::testing
