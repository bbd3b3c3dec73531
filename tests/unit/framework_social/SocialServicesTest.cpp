/*
 * Exercises the desktop side of the leaderboards, notifications and sharing through the same
 * singletons the game calls. A fixture builds a Game on a stage and a virtual clock; each test
 * then plugs in a desktop backend through a static setter, calls the singleton's setup, and reads
 * the result back from the backend, from recorded calls or from captured log lines. Files go into
 * a temporary folder that belongs to one test. Backends are installed after start, because start
 * resets the singletons. The last test stands apart from the fixture and checks how the pictures
 * folder is found from the user's settings.
 */
#include "framework/Core.hpp"
#include "framework/natives/Leaderboards.hpp"
#include "framework/natives/Notifications.hpp"
#include "framework/natives/SocialBridge.hpp"
#include "framework/templates/Game.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "platform/core/Clock.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Stage.hpp"
#include "platform/ext/Browser.hpp"
#include "platform/ext/DesktopNotifications.hpp"
#include "platform/ext/LeaderboardBook.hpp"
#include "platform/ext/ShareFolder.hpp"
#include "platform/time/TimerScheduler.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace halcyon {
namespace {

namespace fs = std::filesystem;

// Keeps each notification as one string, so that a test can compare the whole list at once: title
// and body are joined by "|", and an important one gets "|!" at the end, as in "Second|KeyRush|!".
// Returning true tells the caller that the notification was shown.
class RecordingNotifier : public platform::Notifier {
public:
    bool show(const std::string& title, const std::string& body, bool important) override {
        shown.push_back(title + "|" + body + (important ? "|!" : ""));
        return true;
    }
    std::vector<std::string> shown;
};

class SocialServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SingletonRegistry::instance().resetAll();
        // The process id and the test name keep runs in parallel from sharing a folder. It is only
        // named here, not created, so the code under test has to cope with a folder that does not
        // exist yet.
        dir = fs::temp_directory_path() / ("keyrush-social-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        start("SDL 2.26.5");
    }
    // Can be called again within a test to change the runtime string, which decides the platform
    // the singletons take themselves to be on. References to singletons taken before the call must
    // not be used after it. The captured log lines are kept across calls.
    void start(const std::string& runtime) {
        game.reset();
        SingletonRegistry::instance().resetAll();
        stage = std::make_shared<platform::Stage>();
        CoreContext context;
        context.stage = stage;
        context.timers = timers;
        context.osDescription = "Linux 6.1.0 x86_64";
        context.runtimeVersion = runtime;
        game = std::make_shared<Game>(std::move(context));
        auto& core = Core::getInstance();
        // The sink holds a pointer to the fixture, so it must be gone before the fixture is
        // destroyed; the reset in TearDown sees to that.
        core.setLogSink([this](const std::string& line) { logs.push_back(line); });
        core.setDebugLevel(Core::DEBUG_LEVEL_LOG_ONLY);
    }
    void TearDown() override {
        game.reset();
        SingletonRegistry::instance().resetAll();
        // The desktop services are held through static setters, so they are cleared one by one
        // here. Otherwise a backend of this test, with its paths into the deleted folder, would
        // reach the next one.
        Leaderboards::setDesktopBook(nullptr);
        Notifications::setDesktopBackend(nullptr);
        SocialBridge::setDesktopServices(nullptr, nullptr);
        fs::remove_all(dir);
    }
    [[nodiscard]] bool logged(const std::string& text) const {
        return std::any_of(logs.begin(), logs.end(),
                           [&](const auto& l) { return l.find(text) != std::string::npos; });
    }

    fs::path dir;
    platform::VirtualClock clock;
    // Built from the clock, so it has to be declared after it: members are initialized in the
    // order of their declaration.
    std::shared_ptr<platform::TimerScheduler> timers = std::make_shared<platform::TimerScheduler>(clock);
    std::shared_ptr<platform::Stage> stage;
    std::shared_ptr<Game> game;
    std::vector<std::string> logs;
};

TEST_F(SocialServicesTest, TheDesktopIsSignedInAndKeepsEachBoardsBestScore) {
    auto book = std::make_shared<platform::LeaderboardBook>(dir);
    Leaderboards::setDesktopBook(book);
    auto& boards = Leaderboards::getInstance();
    boards.setup("key", "client");
    EXPECT_TRUE(boards.signedIn);
    EXPECT_EQ(boards.getPlayerID(), "XXXXXXXXX");
    boards.submitScore("ios.song1", 300);
    // A lower score after a higher one tells the fields apart: best stays at 300, last becomes
    // 120, and submissions counts both calls.
    boards.submitScore("ios.song1", 120);
    boards.submitScore("ios.stars", 7);
    const auto kept = book->read();
    EXPECT_EQ(kept["ios.song1"]["XXXXXXXXX"]["best"], 300);
    EXPECT_EQ(kept["ios.song1"]["XXXXXXXXX"]["last"], 120);
    EXPECT_EQ(kept["ios.song1"]["XXXXXXXXX"]["submissions"], 2);
    EXPECT_EQ(kept["ios.stars"]["XXXXXXXXX"]["best"], 7);
    EXPECT_TRUE(logged("[HALCYON] [::Leaderboards] Submitting score for ios.song1: 300"));
}

TEST_F(SocialServicesTest, WithoutAGameServiceScoresAreDroppedNotKept) {
    // SetUp has already started with an SDL runtime, which counts as the desktop. Starting again
    // with this string gives a platform without the desktop's automatic sign-in, and it must come
    // before getInstance, since it resets the singletons.
    start("AND 33");
    auto book = std::make_shared<platform::LeaderboardBook>(dir);
    // The book is installed all the same, so its staying empty shows that the score was dropped
    // and not that there was nowhere to write it.
    Leaderboards::setDesktopBook(book);
    auto& boards = Leaderboards::getInstance();
    boards.setup("key", "client");
    EXPECT_FALSE(boards.signedIn);
    boards.submitScore("and.song1", 300);
    EXPECT_TRUE(book->read().empty());
}

TEST_F(SocialServicesTest, NotificationsOfOneIdReplaceEachOtherAndShowWhenDue) {
    auto notifier = std::make_shared<RecordingNotifier>();
    auto backend = std::make_shared<platform::DesktopNotifications>(dir, notifier);
    Notifications::setDesktopBackend(backend);
    auto& notifications = Notifications::getInstance();
    notifications.setup("key");
    notifications.setSound("assets/ui-sounds/customizedBonus");
    notifications.schedule(2, 172800, "Been a while ehh?", "KeyRush");
    notifications.schedule(9, 6, "First", "KeyRush", true);
    // Same id as the line before, so "First" is replaced and two notifications are pending, not
    // three. With a delay of 0 it is due at once, while id 2 still waits; deliverDue therefore
    // shows one and leaves one.
    notifications.schedule(9, 0, "Second", "KeyRush", true);
    const auto pending = backend->pending();
    ASSERT_EQ(pending.size(), 2U);
    EXPECT_EQ(pending[1].title, "Second");
    EXPECT_EQ(pending[1].sound, "assets/ui-sounds/customizedBonus");
    EXPECT_TRUE(logged(
        "Registering notification [9]. Delay: 6 | Title: First | Description: KeyRushImportant: true"));

    notifications.deliverDue();
    EXPECT_EQ(notifier->shown, std::vector<std::string>{"Second|KeyRush|!"});
    EXPECT_EQ(backend->pending().size(), 1U);
}

TEST_F(SocialServicesTest, DisabledNotificationsScheduleNothingAndDisablingCancelsAll) {
    auto backend =
        std::make_shared<platform::DesktopNotifications>(dir, std::make_shared<RecordingNotifier>());
    Notifications::setDesktopBackend(backend);
    auto& notifications = Notifications::getInstance();
    notifications.setup("key");
    notifications.schedule(1, 100, "Come back", "KeyRush");
    notifications.setEnabled(false);
    EXPECT_TRUE(backend->pending().empty());
    notifications.schedule(1, 100, "Come back", "KeyRush");
    EXPECT_TRUE(backend->pending().empty());
}

TEST_F(SocialServicesTest, AShareWritesThePictureOfTheScreenAndTheTextIntoThePicturesFolder) {
    auto shares = std::make_shared<platform::ShareFolder>(dir / "Pictures");
    std::vector<std::string> opened;
    // Records the address instead of opening it and reports success. The lambda refers to a local
    // vector, while the bridge keeps the browser until TearDown, so nothing may open an address
    // once the test body has ended.
    auto browser = std::make_shared<platform::Browser>([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    SocialBridge::setDesktopServices(shares, browser);
    auto& social = SocialBridge::getInstance();
    social.setup("key", "https://example.org/keyrush", "key rush/x", "000");
    social.share("I scored 120 on Ode to Joy #KeyRush");
    ASSERT_FALSE(social.lastSharedPicture().empty());
    EXPECT_TRUE(fs::exists(social.lastSharedPicture()));
    // The text file lies beside the picture and differs from it only in the extension, so its path
    // can be derived from the picture's.
    fs::path text = social.lastSharedPicture();
    text.replace_extension(".txt");
    std::ifstream in(text);
    std::stringstream body;
    body << in.rdbuf();
    EXPECT_EQ(body.str(), "I scored 120 on Ode to Joy #KeyRush\nhttps://example.org/keyrush\n");

    // The name must be escaped as a single path segment: the space becomes %20 and the slash %2F,
    // as a bare slash would start a new segment. The rate dialog opens the address that was given
    // to setup.
    social.openTwitterProfile("key rush/x");
    social.openRateDialog();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://twitter.com/key%20rush%2Fx",
                                                "https://example.org/keyrush"}));
}

TEST(ShareFolderTest, ThePicturesFolderComesFromTheUsersFolderSettings) {
    const fs::path home = fs::temp_directory_path() / ("keyrush-home-" + std::to_string(::getpid()));
    fs::create_directories(home / ".config");
    // Copied into a string before setenv, which may invalidate the pointer that getenv returned.
    const std::string oldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_PICTURES_DIR");
    ::unsetenv("XDG_CONFIG_HOME");
    // The line is the whole content of the settings file. The cases cover a path with $HOME to be
    // expanded, an absolute path after a comment line, and a file without the setting, which falls
    // back to Pictures in the home folder.
    struct Case {
        std::string line;
        fs::path expected;
    };
    const std::vector<Case> cases = {
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"", home / "Bilder"},
        {"# comment\nXDG_PICTURES_DIR=\"/srv/pics\"", "/srv/pics"},
        {"", home / "Pictures"},
    };
    for (const auto& c : cases) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // defaultFolder reads it. Opening it also empties the file, so no line of the previous
        // case remains.
        std::ofstream(home / ".config" / "user-dirs.dirs") << c.line << "\n";
        EXPECT_EQ(platform::ShareFolder::defaultFolder(), c.expected) << c.line;
    }
    ::setenv("HOME", oldHome.c_str(), 1);
    fs::remove_all(home);
}

} // namespace
} // namespace halcyon
