/*
 * Builds a Game from a CoreContext whose hooks are small recording lambdas, then reads what Core
 * did through its singleton. This covers the platform choice, debug levels and their log lines,
 * keyboard shortcuts, the order of the start-up hooks, and events that arrive after the game is
 * gone. The last parts check how debug switches are parsed and that the framework services are
 * singletons which can be reset. Recorders and captured variables are declared before the game
 * that uses them, so they outlive it.
 */
#include "framework/Core.hpp"

#include "FrameworkTest.hpp"
#include "framework/DebugSwitches.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/templates/Game.hpp"

#include <vector>

namespace halcyon {
namespace {

using testing::FrameworkTest;

struct PlatformCase {
    const char* os;
    const char* runtime;
    const char* platform;
};

class PlatformDetectionTest : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(PlatformDetectionTest, FromOsAndRuntime) {
    EXPECT_EQ(Core::detectPlatform(GetParam().os, GetParam().runtime), GetParam().platform);
}

// The rows pin which rule wins. Mac OS beats an AND runtime, while an AND runtime beats a Linux
// system name. Whatever matches no rule, even two empty strings, ends as iOS.
INSTANTIATE_TEST_SUITE_P(
    Table, PlatformDetectionTest,
    ::testing::Values(PlatformCase{"Windows 10", "WIN 32,0", Core::PLATFORM_DESKTOP},
                      PlatformCase{"Mac OS 13.4", "AND 1", Core::PLATFORM_DESKTOP}, // Mac OS wins over AND
                      PlatformCase{"Linux 6.1.0-13-amd64", "SDL 2.26.5", Core::PLATFORM_DESKTOP},
                      PlatformCase{"Linux 4.19 (Android 11)", "AND 2.26", Core::PLATFORM_ANDROID},
                      PlatformCase{"Android 13", "AND 2.26", Core::PLATFORM_ANDROID},
                      PlatformCase{"iPhone OS 16.5", "IOS 2.26", Core::PLATFORM_IOS},
                      PlatformCase{"", "", Core::PLATFORM_IOS},
                      PlatformCase{"Android 13", "and 1", Core::PLATFORM_IOS})); // prefix is case-sensitive

// One static event is reused, so each call changes the code seen through earlier references too.
// Pass the result on at once.
Event& key(int code) {
    static Event e(Event::KEY_DOWN);
    e.keyCode = code;
    return e;
}

// The context's lambda captures this recorder by address, so the recorder must neither move nor
// die before the game built from it.
struct Recorder {
    std::vector<std::string> lines;
    std::vector<EventCallback> keyHandlers;
    CoreContext context() {
        CoreContext c;
        c.osDescription = "Linux 6.1";
        c.runtimeVersion = "SDL 2.26";
        // Keeps the handler instead of delivering keys. A test can then count the subscriptions
        // and call a handler itself.
        c.subscribeKeyDown = [this](const EventCallback& cb) {
            keyHandlers.push_back(cb);
        };
        return c;
    }
};

TEST_F(FrameworkTest, DebugLevelSetTwiceSubscribesOnceAndLogsByTheOldLevel) {
    Recorder rec;
    Game game(rec.context());
    auto& core = Core::getInstance();
    core.setLogSink([&](const std::string& line) { rec.lines.push_back(line); });
    EXPECT_EQ(core.debugLevel(), Core::DEBUG_LEVEL_NONE);

    // The shortcuts message is judged by the level in force before the call, here NONE, so it is
    // dropped although the new level allows logging.
    core.setDebugLevel(Core::DEBUG_LEVEL_LOG_AND_SHORTCUTS);
    EXPECT_EQ(rec.keyHandlers.size(), 1U);
    EXPECT_TRUE(rec.lines.empty()); // judged by level 0

    // These three calls together add one line and no further key subscription, even though the
    // level drops to LOG_ONLY and comes back.
    core.setDebugLevel(Core::DEBUG_LEVEL_LOG_AND_SHORTCUTS);
    core.setDebugLevel(Core::DEBUG_LEVEL_LOG_ONLY);
    core.setDebugLevel(Core::DEBUG_LEVEL_LOG_AND_SHORTCUTS);
    EXPECT_EQ(rec.keyHandlers.size(), 1U);
    EXPECT_EQ(rec.lines, std::vector<std::string>{"[HALCYON] [::Core] Keyboard shortcuts enabled!"});
}

TEST_F(FrameworkTest, LogPrintsFromLevelOneWithTheClassNameAfterTheLastColons) {
    Recorder rec;
    Game game(rec.context());
    auto& core = Core::getInstance();
    core.setLogSink([&](const std::string& line) { rec.lines.push_back(line); });
    // A line logged at level NONE is lost, not held back: after the level rises, only the second
    // one appears.
    core.log(EventManager::getInstance(), "hidden");
    EXPECT_TRUE(rec.lines.empty());
    core.setDebugLevel(Core::DEBUG_LEVEL_LOG_ONLY);
    core.log(EventManager::getInstance(), "shown");
    EXPECT_EQ(rec.lines, std::vector<std::string>{"[HALCYON] [::EventManager] shown"});
}

TEST_F(FrameworkTest, KeyEPrintsTheRegistryAndKeyPSavesASnapshot) {
    Recorder rec;
    int snapshots = 0;
    auto context = rec.context();
    context.saveSnapshot = [&] {
        ++snapshots;
    };
    Game game(std::move(context));
    auto& core = Core::getInstance();
    core.setLogSink([&](const std::string& line) { rec.lines.push_back(line); });
    // The level must be raised before any key is sent, since this is what subscribes the key
    // handler.
    core.setDebugLevel(Core::DEBUG_LEVEL_LOG_AND_SHORTCUTS);
    // An ASSERT, because the calls below index the first handler and would read past the end of an
    // empty list.
    ASSERT_EQ(rec.keyHandlers.size(), 1U);
    // Starts the count at zero, so the sizes checked below come from the keys alone.
    rec.lines.clear();
    rec.keyHandlers[0](key('E'));
    ASSERT_EQ(rec.lines.size(), 1U);
    EXPECT_EQ(rec.lines[0], EventManager::getInstance().dumpText());
    rec.keyHandlers[0](key('P'));
    // A key without a shortcut: neither the snapshot count nor the log moves.
    rec.keyHandlers[0](key('Q'));
    EXPECT_EQ(snapshots, 1);
    EXPECT_EQ(rec.lines.size(), 1U);
}

TEST_F(FrameworkTest, StartUpOrderAndFrameRate) {
    std::vector<std::string> order;
    CoreContext c;
    c.osDescription = "Windows 11";
    c.alignStageToBottom = [&] {
        order.push_back("align");
    };
    c.useTouchPoints = [&] {
        order.push_back("touch");
    };
    c.keepAwake = [&] {
        order.push_back("awake");
    };
    c.fetchServerDate = [&] {
        order.push_back("date");
    };
    c.initNativeExtensions = [&] {
        order.push_back("natives");
    };
    Game game(std::move(c));
    // Nothing runs between building the game and this check, so the constructor itself must have
    // called all five hooks, in this order.
    EXPECT_EQ(order, (std::vector<std::string>{"align", "touch", "awake", "date", "natives"}));
    auto& core = Core::getInstance();
    EXPECT_EQ(core.game(), &game);
    EXPECT_EQ(core.getPlatform(), Core::PLATFORM_DESKTOP);
    EXPECT_EQ(core.fps, 60);
    EXPECT_EQ(core.fpsRelative, 1.0);
    core.setFrameRate(30);
    // Relative to 60 frames a second: 60 / 60 gives 1.0 at the start, and 60 / 30 gives 2.0 here.
    EXPECT_EQ(core.fpsRelative, 2.0);
}

// The callback is copied into a variable that outlives the game, as a platform that still holds
// its subscription would do.
TEST_F(FrameworkTest, GoneGameIsForgottenAndItsPlatformEventsAreDropped) {
    EventCallback deactivate;
    CoreContext c;
    c.subscribeDeactivate = [&](const EventCallback& cb) {
        deactivate = cb;
    };
    {
        // Counts the background hook, to prove that the callback does reach the game while it
        // lives. Without that, the silence after the block would show nothing.
        struct CountingGame : Game {
            using Game::Game;
            int backgrounds = 0;
            void onApplicationDidEnterInBackground(Event&) override { ++backgrounds; }
        } game(std::move(c));
        Event e(Event::DEACTIVATE);
        deactivate(e);
        EXPECT_EQ(game.backgrounds, 1);
    }
    EXPECT_EQ(Core::getInstance().game(), nullptr);
    Event e(Event::DEACTIVATE);
    deactivate(e); // must not reach the destroyed game (ASan build)
}

TEST(DebugSwitchesTest, DefaultsPrintNoWarning) {
    DebugSwitches switches;
    EXPECT_EQ(switches.startupWarnings(), "");
    EXPECT_FALSE(switches.values().SHOULD_AUTO_PLAY_GAME);
}

// Names and values arrive as text. One bad pair does not stop the others: "many" is not a number,
// so its switch stays 0 and is named in the problems, while the coins after the same call are 500.
TEST(DebugSwitchesTest, SwitchesFromTheRunner) {
    DebugSwitches switches;
    const std::string problems = switches.apply({{"SHOULD_AUTO_PLAY_GAME", "true"},
                                                 {"AMOUNT_OF_COINS", "500"},
                                                 {"AMOUNT_OF_NOTES", "many"},
                                                 {"SHOULD_UNLOCK_ALL_SONGS", "1"},
                                                 {"AUTO_PLAY_TILES_BEFORE_END", "40"},
                                                 {"NO_SUCH", "1"}});
    if constexpr (DebugSwitches::settable) {
        EXPECT_TRUE(switches.values().SHOULD_AUTO_PLAY_GAME);
        EXPECT_EQ(switches.values().AUTO_PLAY_TILES_BEFORE_END, 40);
        EXPECT_EQ(switches.values().AMOUNT_OF_COINS, 500);
        EXPECT_EQ(switches.values().AMOUNT_OF_NOTES, 0);
        EXPECT_NE(problems.find("AMOUNT_OF_NOTES"), std::string::npos);
        EXPECT_NE(problems.find("NO_SUCH: unknown debug switch"), std::string::npos);
        // Only the unlocked songs and the coins bring a warning here; auto play is on as well but
        // adds no line. The order is not that of the pairs above, where the coins come first.
        EXPECT_EQ(switches.startupWarnings(),
                  "[WARNING] Unlocking all songs automatically.\n[WARNING] Initializing with debug coins.\n");
    } else {
        // In a build with fixed switches the values keep their defaults, and apply() must still
        // report that something was not taken.
        EXPECT_FALSE(switches.values().SHOULD_AUTO_PLAY_GAME);
        EXPECT_EQ(switches.values().AMOUNT_OF_COINS, 0);
        EXPECT_EQ(switches.values().AUTO_PLAY_TILES_BEFORE_END, 0);
        EXPECT_FALSE(problems.empty());
    }
}

} // namespace
} // namespace halcyon

#include "framework/controllers/NavigationController.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/controllers/Updater.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/display/prototypes/ScrollList.hpp"

namespace halcyon {
namespace {

// Building a second object must throw std::logic_error with this exact text; reaching the line
// after the constructor is itself the failure. The last check makes sure the failed attempt did
// not replace the first instance.
template <class T> void expectSingleton() {
    T& first = T::getInstance();
    EXPECT_EQ(&first, &T::getInstance());
    try {
        T second;
        ADD_FAILURE() << "a second " << typeid(T).name() << " was built";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Object is a singleton.");
    }
    EXPECT_EQ(&first, &T::getInstance());
}

TEST_F(FrameworkTest, EveryFrameworkServiceIsASingletonResetBetweenTests) {
    expectSingleton<Core>();
    expectSingleton<Updater>();
    expectSingleton<EventManager>();
    expectSingleton<NavigationController>();
    expectSingleton<StageUIController>();
    expectSingleton<ViewPort>();
    expectSingleton<ScrollListStateHolder>();
    ViewPort::getInstance().setProportion(2.0);
    SingletonRegistry::instance().resetAll();
    // Asked before getInstance(), which would build a new instance and make this true again.
    EXPECT_FALSE(ViewPort::exists());
    EXPECT_EQ(ViewPort::getInstance().proportion(), 1.33333); // a fresh one
}

} // namespace
} // namespace halcyon
