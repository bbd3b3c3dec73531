/*
 * Prepares a folder by hand and then lets LeaderboardBook work on it. One test checks the cleanup
 * that construction performs, using AtomicFile as a writer still at work; the other plants an
 * entry in the JSON file, submits a score and reads back the merged result.
 */
#include "platform/ext/LeaderboardBook.hpp"
#include "platform/io/AtomicFile.hpp"
#include "tests/unit/platform_services/TempFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace platform {
namespace {

namespace fs = std::filesystem;

// A writer killed between writing and renaming leaves its temporary file; the next start
// removes it, but never the one a live writer is still filling, nor anything else.
TEST(LeaderboardBookTest, StartRemovesTheTemporaryFilesOfKilledWriters) {
    TempFolder temp;
    const fs::path dir = temp.path();
    const fs::path target = dir / LeaderboardBook::FILE_NAME;
    std::ofstream(dir / ".leaderboards.json.tmp-a1B2c3") << "{\"half";
    std::ofstream(dir / ".leaderboards.json.tmp-Zz9Yy8") << "";
    // This file and the next are near misses that must survive: one belongs to a different target,
    // the other lacks the leading dot.
    std::ofstream(dir / ".notifications.json.tmp-a1B2c3") << "other file's";
    std::ofstream(dir / "leaderboards.json.tmp-a1B2c3") << "not ours";
    auto live = AtomicFile::create(target);
    ASSERT_TRUE(live.ok()) << live.error();

    // Constructing the book is enough to trigger the cleanup; no method is called on it.
    const LeaderboardBook book(dir);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) {
        left.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order. After sorting, the dot names come before the plain
    // one and ".l" before ".n", which puts the live writer's file at index 0.
    std::sort(left.begin(), left.end());
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0].rfind(".leaderboards.json.tmp-", 0), 0u) << "the live writer's file stays";
    EXPECT_NE(left[0], ".leaderboards.json.tmp-a1B2c3");
    EXPECT_NE(left[0], ".leaderboards.json.tmp-Zz9Yy8");
    EXPECT_EQ(left[1], ".notifications.json.tmp-a1B2c3");
    EXPECT_EQ(left[2], "leaderboards.json.tmp-a1B2c3");
    const std::string bytes = "{}";
    // The live writer must still be able to finish, so its temporary file has to be intact as well
    // as present.
    ASSERT_TRUE(live.value().append({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
    EXPECT_TRUE(live.value().commit());
}

// The entry is the stored JSON for one player; best and submissions are the values expected after
// a score of 10 is submitted on top of it.
struct HostileEntryCase {
    const char* label;
    const char* entry;
    int best;
    int submissions;
};

// Numbers in the file may have been edited to anything: none is converted out of range.
TEST(LeaderboardBookTest, NumbersInTheFileAreRangeChecked) {
    // A number that cannot be used counts as missing: a best of 1e30 gives way to the submitted
    // 10, and -4 submissions restart at 1. A count already at 2147483647 stays there, since one
    // more would overflow an int.
    const HostileEntryCase cases[] = {
        {"plain", R"({"best": 50, "submissions": 2})", 50, 3},
        {"huge best", R"({"best": 1e30, "submissions": 1})", 10, 2},
        {"submissions at the top", R"({"best": 5, "submissions": 2147483647})", 10, 2147483647},
        {"huge submissions", R"({"best": 5, "submissions": 1e30})", 10, 1},
        {"negative submissions", R"({"best": 5, "submissions": -4})", 10, 1},
        {"text", R"({"best": "lots", "submissions": "many"})", 10, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder temp;
        std::ofstream(temp.path() / LeaderboardBook::FILE_NAME) << R"({"board": {"me": )" << c.entry << "}}";
        LeaderboardBook book(temp.path());
        ASSERT_TRUE(book.submit("board", "me", 10, 1000));
        const auto entry = book.read()["board"]["me"];
        EXPECT_EQ(entry["best"], c.best);
        EXPECT_EQ(entry["submissions"], c.submissions);
    }
}

} // namespace
} // namespace platform
