/*
 * Tests file access confined to a root folder, from path checking up to reading and writing JSON.
 * Path rules are tried first on plain strings, then through a root on a temporary folder,
 * including writes that fail part way. The JSON tests use the same roots and expect bad text, deep
 * nesting and invalid bytes to come back as results, not exceptions. Some tests change
 * process-wide state, such as a resource limit, a signal handler or environment variables, and put
 * it back before they end.
 */
#include "platform/io/FileRoot.hpp"
#include "platform/core/SafePath.hpp"
#include "platform/io/JsonFile.hpp"
#include "tests/unit/platform_services/TempFolder.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {
namespace {

struct PathCase {
    const char* path;
    bool safe;
};

TEST(SafePathTest, RefusesPathsThatLeaveTheirRoot) {
    // What counts is whether the path climbs above its start at some point. "a/.." ends exactly at
    // the root and is accepted; "a/../../b" goes one level up too many and is refused, even though
    // it ends in a name. Backslashes and drive letters are refused on every platform.
    const PathCase cases[] = {
        {"assets/config.json", true},
        {"a/./b/../c", true},
        {"a/..", true},
        {"", true},
        {"./x", true},
        {"../evil", false},
        {"/abs/path", false},
        {"a/../../b", false},
        {"..", false},
        {"a\\..\\..\\b", false},
        {"C:/Windows/x", false},
        {"\\\\server\\share", false},
        {"x/../../../etc/passwd", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(SafePath::resolve("/root", c.path).has_value(), c.safe);
    }
    // The length 10 is given because a view made from the literal alone would end at the NUL and
    // see just "a", hiding the climb behind it.
    EXPECT_FALSE(SafePath::normalise(std::string_view("a\0/../../b", 10)).has_value());
    // Dots are resolved in the text of the path: "." drops out and "b/.." cancels, with no such
    // folders on disk.
    EXPECT_EQ(SafePath::resolve("/root", "a/./b/../c"), std::filesystem::path("/root/a/c"));
}

TEST(FileRootTest, WritesReadsTestsAndDeletesFilesAndFolders) {
    TempFolder temp;
    const FileRoot user(temp.path() / "data", FileRoot::Access::ReadWrite);
    // The test never creates "assets" itself, so the write has to make the parent folders.
    ASSERT_TRUE(user.writeText("assets/config.json", "{\"a\":1}"));
    EXPECT_TRUE(user.isFile("assets/config.json"));
    EXPECT_TRUE(user.isDirectory("assets"));
    EXPECT_EQ(user.readText("assets/config.json").value(), "{\"a\":1}");
    // A second write replaces the whole content; the shorter text must leave no tail of the old
    // one.
    ASSERT_TRUE(user.writeText("assets/config.json", "{}"));
    EXPECT_EQ(user.readText("assets/config.json").value(), "{}");
    ASSERT_TRUE(user.createDirectory("assets/metadata/deep"));
    ASSERT_TRUE(user.writeText("assets/metadata/deep/p.png", "x"));
    // Lists direct children by name, files and folders alike, in this order; "deep" lies one level
    // further down and is left out.
    EXPECT_EQ(user.list("assets").value(), (std::vector<std::string>{"config.json", "metadata"}));
    ASSERT_TRUE(user.remove("assets/metadata"));
    EXPECT_FALSE(user.exists("assets/metadata"));
    // Removing something that is not there counts as success, while reading it is an error.
    EXPECT_TRUE(user.remove("never/there"));
    EXPECT_FALSE(user.readText("never/there").ok());
    // No temporary files left behind.
    EXPECT_EQ(user.list("assets").value(), (std::vector<std::string>{"config.json"}));
}

TEST(FileRootTest, RefusesToLeaveTheRootOrWriteTheInstallFolder) {
    TempFolder temp;
    std::filesystem::create_directories(temp.path() / "data");
    const FileRoot user(temp.path() / "data", FileRoot::Access::ReadWrite);
    // Puts a file one level above the user root, as the target that the "../outside.txt" attempts
    // below would hit if they got through.
    ASSERT_TRUE(FileRoot(temp.path(), FileRoot::Access::ReadWrite).writeText("outside.txt", "keep"));
    EXPECT_FALSE(user.readText("../outside.txt").ok());
    EXPECT_FALSE(user.writeText("../outside.txt", "gone").ok());
    EXPECT_FALSE(user.remove("..").ok());
    // The empty path names the root itself. It resolves as a path, yet remove must refuse it, or
    // one call would delete the whole data folder.
    EXPECT_FALSE(user.remove("").ok());
    EXPECT_FALSE(user.writeText("/tmp/abs.txt", "x").ok());
    EXPECT_TRUE(std::filesystem::exists(temp.path() / "data"));

    // This root covers the same file, so the refusals below come from the access mode and not from
    // the path.
    const FileRoot install(temp.path(), FileRoot::Access::ReadOnly);
    EXPECT_EQ(install.readText("outside.txt").value(), "keep");
    EXPECT_FALSE(install.writeText("outside.txt", "changed").ok());
    EXPECT_FALSE(install.remove("outside.txt").ok());
    EXPECT_EQ(install.readText("outside.txt").value(), "keep");
}

TEST(FileRootTest, FailedWriteKeepsTheOldFileAndSaysSo) {
    TempFolder temp;
    const FileRoot user(temp.path(), FileRoot::Access::ReadWrite);
    ASSERT_TRUE(user.writeText("record.json", "old record"));
    const std::string big(64 * 1024, 'n');

    // The disk fills up half way: writes beyond 1 KiB fail with EFBIG.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, the write call
    // fails with EFBIG and the code under test can report it.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lowers just the soft limit; the hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const IoStatus status = user.writeText("record.json", big);
    // Limit and handler are restored before the first expectation, so that a failure report
    // written to a file is not cut off as well.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(status.ok());
    EXPECT_NE(status.error().find("record.json"), std::string::npos);
    EXPECT_EQ(user.readText("record.json").value(), "old record");
    // The listing shows that the half-written data was cleaned up, under whatever name it was
    // written.
    EXPECT_EQ(user.list("").value(), (std::vector<std::string>{"record.json"}));
}

TEST(FileRootTest, WriteIntoAReadOnlyFolderFailsAndKeepsTheOldFile) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root; the full-disk case above covers the failure";
    }
    TempFolder temp;
    const FileRoot user(temp.path(), FileRoot::Access::ReadWrite);
    ASSERT_TRUE(user.writeText("record.json", "old record"));
    // Without write permission the folder accepts no new or renamed entries, though record.json
    // keeps its own mode. The write must therefore fail and not fall back to overwriting the file
    // in place.
    std::filesystem::permissions(temp.path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(user.writeText("record.json", "new record").ok());
    EXPECT_EQ(user.readText("record.json").value(), "old record");
}

// Puts an environment variable back as it was when the test ends.
class EnvironmentGuard {
public:
    explicit EnvironmentGuard(const char* name)
        : name_(name) {
        // The value is copied because the pointer from getenv may become invalid once the test
        // calls setenv.
        if (const char* value = std::getenv(name)) {
            saved_ = value;
            had_ = true;
        }
    }
    ~EnvironmentGuard() {
        if (had_) {
            setenv(name_, saved_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
    // Not copied, so the name must outlive the guard; the tests pass string literals.
    const char* name_;
    std::string saved_;
    // Tells a variable that was unset from one that was set to an empty text, since saved_ is
    // empty in both cases.
    bool had_ = false;
};

TEST(FileRootTest, UserFolderFollowsXdgDataHome) {
    const EnvironmentGuard xdg("XDG_DATA_HOME");
    const EnvironmentGuard home("HOME");
    setenv("XDG_DATA_HOME", "/custom/data", 1);
    EXPECT_EQ(FileRoot::defaultUserDirectory(), std::filesystem::path("/custom/data/keyrush"));
    // A relative XDG_DATA_HOME is treated as if it were unset, so the folder comes from HOME.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(FileRoot::defaultUserDirectory(), std::filesystem::path("/home/player/.local/share/keyrush"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(FileRoot::defaultUserDirectory(), std::filesystem::path("/home/player/.local/share/keyrush"));
}

TEST(JsonFileTest, ParseErrorsAndBadTextAreResults) {
    EXPECT_EQ(JsonFile::parse(R"({"settings":{"v":2}})").value()["settings"]["v"], 2);
    for (const char* bad : {"", "{", "{\"a\":}", "[1,2", "nul"}) {
        SCOPED_TRACE(bad);
        const auto parsed = JsonFile::parse(bad);
        EXPECT_FALSE(parsed.ok());
        // The error text must be there even for the empty input, so a caller has something to
        // show.
        EXPECT_FALSE(parsed.error().empty());
    }

    TempFolder temp;
    const FileRoot user(temp.path(), FileRoot::Access::ReadWrite);
    ASSERT_TRUE(JsonFile::write(user, "a/b.json", nlohmann::json{{"coins", 12}}));
    EXPECT_EQ(JsonFile::read(user, "a/b.json").value()["coins"], 12);
    ASSERT_TRUE(user.writeText("broken.json", "{oops"));
    EXPECT_FALSE(JsonFile::read(user, "broken.json").ok());
}

// Wraps `inner` in `depth` opening and closing pieces: depth 2 with "[", "1" and "]" gives
// "[[1]]". An empty `close` gives a document that never ends its brackets.
std::string nested(std::size_t depth, const std::string& open, const std::string& inner,
                   const std::string& close) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) {
        text += open;
    }
    text += inner;
    for (std::size_t i = 0; i < depth; ++i) {
        text += close;
    }
    return text;
}

struct DepthCase {
    const char* label;
    std::string text;
    bool accepted;
};

// Building, copying or freeing a document a hundred thousand levels deep exhausts the stack,
// so the reader refuses it before building anything.
TEST(JsonFileTest, RefusesNestingBeyondTheLimit) {
    const std::size_t limit = JsonFile::MAX_DEPTH;
    // The limit is inclusive: exactly that many levels parse, one more does not. The last case
    // holds its brackets in a string with an escaped quote, so a depth count that took the quote
    // for the end of the string would go wrong.
    const DepthCase cases[] = {
        {"arrays at the limit", nested(limit, "[", "1", "]"), true},
        {"objects at the limit", nested(limit, "{\"a\":", "1", "}"), true},
        {"one array too deep", nested(limit + 1, "[", "", "]"), false},
        {"100000 arrays under a key", "{\"songs\":{\"x\":" + nested(100000, "[", "", "]") + "}}", false},
        {"200000 objects", nested(200000, "{\"k\":", "0", "}"), false},
        {"unclosed and deep", nested(300000, "[", "", ""), false},
        {"brackets inside strings do not count", "[\"" + std::string(100000, '[') + "\\\"[\"]", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto parsed = JsonFile::parseLocated(c.text);
        EXPECT_EQ(parsed.value.has_value(), c.accepted) << parsed.error;
        // Applies the message check to the long inputs; the text one level too deep is just a few
        // hundred characters and is checked for refusal alone.
        if (!c.accepted && c.text.size() > 1000) {
            // The number is written out here while the cases use MAX_DEPTH, so a changed limit
            // needs this text changed too.
            EXPECT_NE(parsed.error.find("deeper than 128 levels"), std::string::npos) << parsed.error;
            ASSERT_TRUE(parsed.where.has_value());
            // The reported position is an offset into the input and must point at an opening
            // bracket.
            EXPECT_TRUE(c.text[*parsed.where] == '[' || c.text[*parsed.where] == '{') << *parsed.where;
        }
        EXPECT_EQ(JsonFile::parse(c.text).ok(), c.accepted);
    }
}

// A string that is not UTF-8 (from a file name, a foreign record, a message quoting bad input)
// is written with replacement characters: the rest of the document is never lost to it.
TEST(JsonFileTest, WritesInvalidBytesAsReplacementCharacters) {
    // 0xE9 starts a multi-byte sequence that the following space breaks off, and 0xFF and 0xFE
    // never occur in UTF-8. Each of the three bytes becomes its own U+FFFD, written as EF BF BD.
    const nlohmann::json value{{"name", "caf\xe9 \xff\xfe"}, {"ok", "fine"}};
    const auto dumped = JsonFile::dump(value);
    ASSERT_TRUE(dumped.ok()) << dumped.error();
    EXPECT_EQ(dumped.value(), "{\"name\":\"caf\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd\",\"ok\":\"fine\"}");
    EXPECT_TRUE(JsonFile::parse(dumped.value()).ok()) << "what is written reads back";
    // Here the lead byte 0xC3 is cut off by the end of the string. The ordered type keeps "z"
    // before "a", and indent -1 writes a single line.
    EXPECT_EQ(JsonFile::text(nlohmann::ordered_json{{"z", "\xc3"}, {"a", 1}}, -1),
              "{\"z\":\"\xef\xbf\xbd\",\"a\":1}");

    TempFolder temp;
    const FileRoot user(temp.path(), FileRoot::Access::ReadWrite);
    ASSERT_TRUE(JsonFile::write(user, "bad.json", value));
    EXPECT_EQ(JsonFile::read(user, "bad.json").value()["ok"], "fine");
}

} // namespace
} // namespace platform
