/*
 * Checks which addresses may reach the system's opener and what callers learn about the outcome.
 * The opener is a function passed to the browser, so the tests record addresses instead of
 * starting programs. The launcher test goes through the same browser and also collects log lines,
 * which shows that the launcher is bound by the browser's rules.
 */
#include "platform/ext/Browser.hpp"
#include "platform/ext/AppLauncher.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

TEST(BrowserTest, OpensOnlyWebAndMailAddresses) {
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        {"https://example.org/keyrush", true},
        {"http://127.0.0.1:8080/", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"mailto:support@example.org?subject=KeyRush", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"itms-apps://itunes.apple.com/app/id1", false},
        {"/usr/bin/xterm", false},
        {"--help", false},
        {"https://", false},
        {"https:///path", false},
        {"mailto:", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--x", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::vector<std::string> opened;
        // Returns true for anything it gets, so a false result from open() below can only come
        // from the browser's own check, made before this function is called.
        const Browser browser([&](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        EXPECT_EQ(browser.open(c.url), c.opens);
        EXPECT_EQ(opened.size(), c.opens ? 1U : 0U);
    }
}

TEST(BrowserTest, ReportsWhenTheSystemCannotOpen) {
    // The address is acceptable here, so the false answer is the opener's, passed on to the
    // caller.
    const Browser browser([](const std::string&) { return false; });
    EXPECT_FALSE(browser.open("https://example.org"));
}

TEST(AppLauncherTest, LogsAndOpensTheStorePage) {
    std::vector<std::string> opened;
    std::vector<std::string> lines;
    const Browser browser([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    const AppLauncher launcher(browser, [&](const std::string& line) { lines.push_back(line); });
    EXPECT_TRUE(launcher.openApplication("com.example.other", "https://store.example.org/other"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://store.example.org/other"}));
    // Stops the test if no line was logged, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_NE(lines[0].find("com.example.other"), std::string::npos);
    EXPECT_FALSE(launcher.openApplication("x", "file:///x"));
    // Still the one address from the first launch: the refused file address never got to the
    // opener.
    EXPECT_EQ(opened.size(), 1U);
}

} // namespace
} // namespace platform
