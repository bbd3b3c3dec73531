/*
 * Checks how ImageCache names, finds and loads album pictures and the promotion icon. The fixture
 * points the singleton at two folders under the harness's temporary directory, and the tests place
 * PNG files of chosen widths there, so a pixel width shows which file was read. Loading starts
 * with init() and then needs either virtual time, moved by the harness, or a worker whose results
 * the test drains from a queue. The last test leaves the temporary folders aside and reads the
 * repository's own assets.
 */
#include "game/songplayer/ImageCache.hpp"

#include "PlayerHarness.hpp"
#include "platform/display/ImageFile.hpp"
#include "platform/display/Picture.hpp"
#include "platform/io/PictureLoader.hpp"

#include <chrono>
#include <thread>

namespace keyrush::testing {
namespace {

namespace fs = std::filesystem;

// The cache is a singleton, so each test points it at its own folders before using it; both lie
// under dir_ and go away in the harness's TearDown.
class ImageCacheTest : public PlayerHarness {
protected:
    void SetUp() override {
        // Must come first: it resets the singletons and sets dir_, from which the paths below are
        // built.
        PlayerHarness::SetUp();
        install = dir_ / "install";
        writable = dir_ / "data";
        fs::create_directories(install / "assets" / "metadata");
        fs::create_directories(writable / "assets");
        ImageCache::getInstance().setFolders({install, writable});
    }
    // A small picture whose width tells which file was read.
    static void picture(const fs::path& path, int width) {
        platform::PixelImage image;
        image.width = width;
        image.height = 4;
        // The height is 4, so four strides fill every row; no check looks at the value 200.
        image.rgba.assign(image.stride() * 4, 200);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(platform::ImageFile::savePng(image, path.string()));
    }
    // The two folders differ in depth: shipped pictures lie in assets/metadata, downloaded ones
    // directly in assets.
    fs::path shipped(const std::string& name) const { return install / "assets" / "metadata" / name; }
    fs::path downloaded(const std::string& name) const { return writable / "assets" / name; }

    fs::path install;
    fs::path writable;
};

// The number follows a fixed album000 without padding, so names grow with the digits: 3 gives
// album0003.png and 100 gives album000100.png.
TEST_F(ImageCacheTest, AlbumNumbersAreAppendedAsTheyAre) {
    struct Case {
        int album;
        const char* name;
    };
    for (const auto& c : std::vector<Case>{{1, "album0001.png"},
                                           {3, "album0003.png"},
                                           {10, "album00010.png"},
                                           {12, "album00012.png"},
                                           {100, "album000100.png"}}) {
        EXPECT_EQ(ImageCache::albumPictureName(c.album), c.name) << c.album;
    }
}

TEST_F(ImageCacheTest, APictureIsLookedUpDownloadedThenShippedThenDefault) {
    struct Case {
        const char* label;
        bool downloadedFile;
        bool shippedFile;
        // Picks the folder of the expected address; expected holds only the file name.
        bool fromDownloaded;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"a downloaded picture wins", true, true, true, "album00010.png"},
        {"else the shipped one", false, true, false, "album00010.png"},
        {"else the default album picture", false, false, false, "albumDefault.png"},
    };
    auto& cache = ImageCache::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts with neither file; removing one that does not exist just returns false,
        // so the first round passes too.
        fs::remove(downloaded("album00010.png"));
        fs::remove(shipped("album00010.png"));
        if (c.downloadedFile) {
            picture(downloaded("album00010.png"), 8);
        }
        if (c.shippedFile) {
            picture(shipped("album00010.png"), 8);
        }
        // In the last case albumDefault.png has not been written anywhere, yet its shipped path is
        // still the answer: an address does not promise that the file exists.
        EXPECT_EQ(cache.albumPictureAddress(10),
                  c.fromDownloaded ? downloaded(c.expected) : shipped(c.expected));
    }
    // Album 1's picture is not album 10's: no zeros inserted or removed.
    picture(shipped("album0001.png"), 8);
    EXPECT_EQ(cache.albumPictureAddress(1), shipped("album0001.png"));

    // With no icon in either folder the answer is the shipped path. Once a downloaded icon appears
    // the next call must find it, so an earlier answer may not be kept.
    EXPECT_EQ(cache.promoIconAddress(), shipped("promoIcon.png"));
    picture(downloaded("promoIcon.png"), 8);
    EXPECT_EQ(cache.promoIconAddress(), downloaded("promoIcon.png"));
}

TEST_F(ImageCacheTest, InitLoadsOnePictureForEveryAlbumAndThePromotionIconInTheBackground) {
    const auto albums = static_cast<int>(AppData::getInstance().albums.size());
    // The cases below use albums 1 to 3.
    ASSERT_GE(albums, 3);
    // Each source has its own width: album 1 has a shipped picture, album 2 a downloaded one, and
    // album 3 has neither and so takes the default of 40.
    picture(shipped("album0001.png"), 16);
    picture(downloaded("album0002.png"), 24);
    picture(shipped("albumDefault.png"), 40);
    picture(shipped("promoIcon.png"), 64);
    auto& cache = ImageCache::getInstance();
    cache.init();
    // Taken before anything is loaded, to compare with the pointer returned later.
    const auto first = cache.getAlbumBitmapData(1);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->pixels().empty()) << "nothing waits for the pictures";
    EXPECT_EQ(cache.getAlbumBitmapData(albums + 1), nullptr);
    // 18 frames at 60 per second, and 36 with the next call, so the load must fall after 0.3 s and
    // by 0.6 s of virtual time.
    seconds(0.3);
    EXPECT_TRUE(first->pixels().empty()) << "the start-up's first frames are left alone";
    seconds(0.3);
    struct Case {
        int album;
        int pixelWidth;
    };
    for (const auto& c : std::vector<Case>{{1, 16}, {2, 24}, {3, 40}}) {
        const auto p = cache.getAlbumBitmapData(c.album);
        ASSERT_NE(p, nullptr) << c.album;
        EXPECT_EQ(p->pixels().width, c.pixelWidth) << c.album;
        EXPECT_DOUBLE_EQ(p->width(), ImageCache::ALBUM_PICTURE_UNITS) << "laid out at one size";
    }
    // Whoever took the picture before the load sees the pixels appear in the same object.
    EXPECT_EQ(cache.getAlbumBitmapData(1), first) << "filled in place";
    ASSERT_NE(cache.getPromoIconBitmapData(), nullptr);
    EXPECT_EQ(cache.getPromoIconBitmapData()->pixels().width, 64);
    EXPECT_DOUBLE_EQ(cache.getPromoIconBitmapData()->width(), ImageCache::PROMO_ICON_UNITS);
}

TEST_F(ImageCacheTest, AWorkerDecodesThePicturesWhenOneIsGiven) {
    picture(shipped("albumDefault.png"), 12);
    picture(shipped("promoIcon.png"), 20);
    platform::CompletionQueue completions;
    auto loader = std::make_shared<platform::PictureLoader>(completions);
    auto& cache = ImageCache::getInstance();
    cache.useLoader(loader);
    cache.init();
    // The requests must have gone out by the end of these two frames, since no more are run; from
    // here on only the drained queue can fill the pictures.
    frames(2);
    EXPECT_TRUE(cache.getPromoIconBitmapData()->pixels().empty()) << "results come through the queue";
    // Waits in real time, because the virtual clock does not move a worker thread: at most 200
    // rounds of 10 ms, about 2 s, ending early once the icon has pixels.
    for (int i = 0; i < 200 && cache.getPromoIconBitmapData()->pixels().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        completions.drain();
    }
    EXPECT_EQ(cache.getPromoIconBitmapData()->pixels().width, 20);
    // The loop watched only the icon, so this relies on album 1's result having arrived no later.
    EXPECT_EQ(cache.getAlbumBitmapData(1)->pixels().width, 12) << "every album without its own: the default";
    // The singleton outlives this test's local queue, so it must stop using the loader built on it
    // before the queue is destroyed.
    cache.useLoader(nullptr);
}

TEST_F(ImageCacheTest, AMissingOrBrokenFileLeavesItsPictureEmpty) {
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // init() runs.
    std::ofstream(shipped("album0001.png")) << "not a picture";
    auto& cache = ImageCache::getInstance();
    cache.init();
    // The same span in which the loading test gets its pictures, so an empty picture here means a
    // failed load, not one still to come.
    seconds(0.6);
    ASSERT_NE(cache.getAlbumBitmapData(1), nullptr);
    EXPECT_TRUE(cache.getAlbumBitmapData(1)->pixels().empty());
    EXPECT_TRUE(cache.getAlbumBitmapData(2)->pixels().empty()) << "no default picture either";
}

TEST_F(ImageCacheTest, TheShippedPicturesCoverEveryAlbumOfTheShippedCatalogue) {
    const fs::path source = KEYRUSH_SOURCE_DIR;
    // The default picture stands for the whole generated set: without it the test is skipped, with
    // it a missing album picture is a failure.
    if (!fs::exists(source / "assets" / "metadata" / "albumDefault.png")) {
        GTEST_SKIP() << "the pictures are made by ./setup (keyrush-pictures)";
    }
    std::ifstream in(source / "assets" / "config.json");
    const auto document = nlohmann::json::parse(in);
    const auto& albums = document["settings"]["albums"];
    std::vector<std::string> seen;
    // Album numbers start at 1, so the last one equals the size of the list.
    for (std::size_t n = 1; n <= albums.size(); ++n) {
        const auto path = source / "assets" / "metadata" / ImageCache::albumPictureName(static_cast<int>(n));
        ASSERT_TRUE(fs::exists(path)) << path;
        std::ifstream file(path, std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        // Raw contents are compared with those of every earlier album, so one picture stored under
        // two numbers fails here.
        EXPECT_EQ(std::find(seen.begin(), seen.end(), bytes.str()), seen.end())
            << "album " << n << " is distinct";
        seen.push_back(bytes.str());
    }
    EXPECT_TRUE(fs::exists(source / "assets" / "metadata" / "promoIcon.png"));
}

} // namespace
} // namespace keyrush::testing
