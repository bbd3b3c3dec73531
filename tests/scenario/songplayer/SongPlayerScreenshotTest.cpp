// The song player rendered headless as a player sees it, at a tablet and a phone size: the
// long song playing with loop on (the record turned, the bar a quarter full, the pause icon), over a soft
// menu wash. The PNGs are kept next to the test binary (screenshots/) for people to look at.
#include "game/songplayer/ImageCache.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Snapshot.hpp"
#include "tests/support/ScreenshotPixels.hpp"
#include "tests/unit/game_songplayer/PlayerHarness.hpp"

#include <cmath>

namespace keyrush::testing {
namespace {

using screenshot_pixels::Rgb;

struct ScreenSize {
    int width;
    int height;
};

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

class SongPlayerScreenshotTest : public PlayerHarness, public ::testing::WithParamInterface<ScreenSize> {
protected:
    void SetUp() override {
        PlayerHarness::SetUp();
        const auto [w, h] = GetParam();
        resize(w, h);
        stage->setQuality(platform::StageQuality::Low); // as the game runs
        halcyon::StageUIController::getInstance().addBackground(backdrop());
        auto& pictures = ImageCache::getInstance();
        pictures.setFolders({KEYRUSH_SOURCE_DIR, dir_ / "data"});
        pictures.init();
    }

    platform::PixelImage shoot(const std::string& name) {
        platform::PixelImage image = platform::Snapshot::ofStage(*stage);
        const auto [w, h] = GetParam();
        screenshot_pixels::keep(image, name, w, h);
        return image;
    }
    int count(const platform::PixelImage& image, const platform::DisplayObject& element, Rgb colour,
              int tolerance) const {
        const auto r = element.boundsIn(nullptr);
        return screenshot_pixels::countNear(image, stage->toPixels({r.x, r.y}),
                                            stage->toPixels({r.x + r.width, r.y + r.height}), colour,
                                            tolerance);
    }
    double area() const { return stage->displayScale() * stage->displayScale(); }
};

TEST_P(SongPlayerScreenshotTest, PlayingTheLongSong) {
    if (!std::filesystem::exists(std::filesystem::path(KEYRUSH_SOURCE_DIR) /
                                 "assets/metadata/album0001.png")) {
        GTEST_SKIP() << "the album pictures are made by ./setup (keyrush-pictures)";
    }
    auto dialog = openPlayer();
    loadSamples();
    tap(dialog->btnPlay);
    tap(dialog->btnLoop);
    seconds(15.0);
    ASSERT_EQ(dialog->currentTime->text(), "00:15");
    const auto image = shoot("songplayer");

    // The card is white and the dialog sits inside the visible screen, whatever its height.
    const auto card = dialog->boundsIn(nullptr);
    EXPECT_GE(card.y, stage->visibleTop() - 1.0);
    EXPECT_LE(card.y + card.height, 1024.0 + 1.0);
    // The record: dark vinyl around the album picture (album 1: coral), turned while playing.
    EXPECT_GT(count(image, *dialog->disco, {0x1E, 0x19, 0x26}, 24), int(15000 * area()));
    EXPECT_GT(count(image, *dialog->disco->bitmap, {0xFF, 0x8F, 0x80}, 40), int(4000 * area()));
    EXPECT_NE(dialog->disco->rotation(), 0.0);
    // A quarter of the bar is coral, the rest the pale track.
    const auto bar = dialog->progressBar->boundsIn(nullptr);
    EXPECT_NEAR(bar.width, 500.0 / 4.0, 1.0);
    EXPECT_GT(count(image, *dialog->progressBar, {0xFF, 0x80, 0x6F}, 40), int(1000 * area()));
    // Dark ink title, the play button showing pause, the coral OK.
    EXPECT_GT(count(image, *dialog->songTitle, {0x3B, 0x2F, 0x4A}, 60), int(300 * area()));
    EXPECT_GT(count(image, *dialog->btnPlay, {0x3B, 0x2F, 0x4A}, 30), int(200 * area()));
    EXPECT_GT(count(image, *dialog->btnOK, {0xFF, 0x6F, 0x61}, 12), int(2000 * area()));
    // Loop on: the loop button is coral (at its 0.9 alpha over the white card); restart stays white.
    ASSERT_EQ(dialog->btnLoop->frame(), SongPlayerDialog::LOOP_ON);
    EXPECT_GT(count(image, *dialog->btnLoop, {0xFF, 0x7D, 0x71}, 12), int(2500 * area()));
    EXPECT_LT(count(image, *dialog->btnReset, {0xFF, 0x7D, 0x71}, 12), int(50 * area()));
}

TEST_P(SongPlayerScreenshotTest, LoadingAndDimmedBeforeTheSamplesAreThere) {
    select(SONG_B);
    auto dialog = openPlayer(); // album 3 on the record, the samples loading
    seconds(0.5);               // the pictures arrive after the start-up's first frames
    const auto image = shoot("songplayer_loading");
    EXPECT_TRUE(loadingShown());
    EXPECT_DOUBLE_EQ(dialog->btnPlay->alpha(), SongPlayerDialog::DISABLED_ALPHA);
    EXPECT_EQ(dialog->disco->displayingAlbum, 3);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SongPlayerScreenshotTest,
                         ::testing::Values(ScreenSize{768, 1024}, ScreenSize{1080, 1920}),
                         [](const ::testing::TestParamInfo<ScreenSize>& size) {
                             return std::to_string(size.param.width) + "x" +
                                    std::to_string(size.param.height);
                         });

} // namespace
} // namespace keyrush::testing
