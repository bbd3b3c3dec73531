// keyrush-pictures, as ./setup runs it: one picture per album the catalogue lists, named with the
// album number appended as it is, nothing rewritten when nothing changed, pictures of albums no
// longer listed removed.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs the built tool as a separate process on a small catalogue in a folder of its own, then
// checks its exit status, its log and the files it leaves.
class PictureGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests apart when several run at once.
        dir = fs::temp_directory_path() / ("keyrush-pictures-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left, since old pictures would change the
        // results.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A list holding just One becomes {"settings":{"albums":["One"]}}. The stream closes when the
    // statement ends, so the tool reads a complete file.
    void writeCatalogue(const std::vector<std::string>& albums) const {
        std::ofstream(dir / "config.json") << nlohmann::json{{"settings", {{"albums", albums}}}}.dump();
    }
    // Returns what std::system reports: 0 is success, but another value need not be the exit code
    // itself, so the tests compare with 0 only. Both output streams go into log.txt, which each
    // run overwrites.
    int run() const {
        const std::string command = std::string(KEYRUSH_PICTURES_PATH) + " --config " +
                                    (dir / "config.json").string() + " --sources " +
                                    std::string(KEYRUSH_SOURCE_DIR) + "/tools/pictures --out " +
                                    (dir / "out").string() + " > " + (dir / "log.txt").string() + " 2>&1";
        return std::system(command.c_str());
    }
    // A file that cannot be opened gives an empty string, not an error.
    static std::string bytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir;
};

TEST_F(PictureGeneratorTest, EveryAlbumGetsADistinctPictureUnderItsNumber) {
    std::vector<std::string> albums;
    // Twelve albums reach past 9, where the names become one character longer.
    for (int i = 1; i <= 12; ++i) {
        albums.push_back("Album & <" + std::to_string(i) + ">"); // marks that must be escaped in SVG
    }
    writeCatalogue(albums);
    ASSERT_EQ(run(), 0) << bytes(dir / "log.txt");
    for (const char* name : {"album0001.png", "album0009.png", "album00010.png", "album00012.png",
                             "albumDefault.png", "promoIcon.png"}) {
        EXPECT_TRUE(fs::exists(dir / "out" / name)) << name;
    }
    EXPECT_FALSE(fs::exists(dir / "out" / "album00013.png"));
    EXPECT_FALSE(fs::exists(dir / "out" / "album00001.png")) << "no zero is inserted";
    EXPECT_NE(bytes(dir / "out" / "album0001.png"), bytes(dir / "out" / "album0009.png"))
        << "same palette and motif, another title";
    // Two missing files would both read as empty and compare equal, so this also fails if neither
    // was made.
    EXPECT_NE(bytes(dir / "out" / "album0002.png"), bytes(dir / "out" / "album0003.png"));
}

TEST_F(PictureGeneratorTest, ARunWithNothingChangedWritesNothingAndGoneAlbumsLoseTheirPictures) {
    writeCatalogue({"One", "Two", "Three"});
    ASSERT_EQ(run(), 0) << bytes(dir / "log.txt");
    const auto first = dir / "out" / "album0001.png";
    // Moved back an hour so that a rewrite shows however coarse the file times are.
    const auto old = fs::last_write_time(first) - std::chrono::hours(1);
    fs::last_write_time(first, old);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(fs::last_write_time(first), old) << "an unchanged picture is not rewritten";

    // The out folder is kept between runs, so the pictures of albums 2 and 3 are still there when
    // the tool meets the shorter list.
    writeCatalogue({"One"});
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(fs::exists(first));
    EXPECT_FALSE(fs::exists(dir / "out" / "album0002.png"));
    EXPECT_FALSE(fs::exists(dir / "out" / "album0003.png"));
}

TEST_F(PictureGeneratorTest, ACatalogueWithoutAlbumsIsRefused) {
    std::ofstream(dir / "config.json") << R"({"settings": {}})";
    EXPECT_NE(run(), 0);
    // A failing status alone could have another cause; the log has to name the missing setting.
    EXPECT_NE(bytes(dir / "log.txt").find("settings.albums"), std::string::npos);
}

} // namespace
