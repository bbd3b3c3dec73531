/*
 * Checks the player id that the desktop build keeps in a file: it is made on first use, read back
 * later, and replaced when the file is malformed. Each test works in a temporary directory of its
 * own, which loadOrCreate() has to create when it is absent.
 */
#include "platform/ext/DesktopIdentity.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace platform {
namespace {

namespace fs = std::filesystem;

class DesktopIdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep parallel runs apart. The directory is removed but not made
        // again, so tests begin without it.
        dir = fs::temp_directory_path() / ("keyrush-identity-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(DesktopIdentityTest, MadeOnceKeptPrivateAndReadAgain) {
    const auto id = DesktopIdentity::loadOrCreate(dir);
    EXPECT_TRUE(DesktopIdentity::isValid(id)) << id;
    EXPECT_GE(id.size(), 20u);
    EXPECT_EQ(DesktopIdentity::loadOrCreate(dir), id) << "the same on every launch";
    struct stat info {};
    ASSERT_EQ(::stat((dir / DesktopIdentity::FILE_NAME).c_str(), &info), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "readable by the user alone";

    // Another installation with the file copied over signs in as the same player.
    const auto other = dir / "other";
    fs::create_directories(other);
    fs::copy_file(dir / DesktopIdentity::FILE_NAME, other / DesktopIdentity::FILE_NAME);
    EXPECT_EQ(DesktopIdentity::loadOrCreate(other), id);
}

TEST_F(DesktopIdentityTest, EveryUserGetsADifferentId) {
    EXPECT_NE(DesktopIdentity::loadOrCreate(dir / "a"), DesktopIdentity::loadOrCreate(dir / "b"));
}

TEST_F(DesktopIdentityTest, AMalformedFileIsKeptAsideAndReplaced) {
    struct Case {
        const char* label;
        const char* contents;
    };
    // The second text has 27 characters, so it is refused for its hyphen and not for its length.
    const Case cases[] = {
        {"too short", "abc123"}, {"punctuation", "abcdefghij-klmnopqrstuvwxyz"}, {"empty", ""}};
    for (const auto& c : cases) {
        // Clears the ".damaged" file of the previous case, which would satisfy the check below.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The temporary stream is closed at the end of this statement, so the text is on file
        // before it is read.
        std::ofstream(dir / DesktopIdentity::FILE_NAME) << c.contents;
        const auto id = DesktopIdentity::loadOrCreate(dir);
        EXPECT_TRUE(DesktopIdentity::isValid(id)) << c.label;
        EXPECT_TRUE(fs::exists(dir / (std::string(DesktopIdentity::FILE_NAME) + ".damaged"))) << c.label;
    }
    // A hand-copied file with a line end still reads as its id.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / DesktopIdentity::FILE_NAME) << "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\r\n";
    EXPECT_EQ(DesktopIdentity::loadOrCreate(dir), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
}

} // namespace
} // namespace platform
