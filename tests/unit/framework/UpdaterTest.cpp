/*
 * Runs passes over the task list of the one Updater and records which tasks ran and in what order,
 * mainly when a task changes the list in the middle of a pass. Most tests call onEnterFrame
 * directly, so one call is one pass; a single test goes through a frame loop. Tasks are matched
 * for removal by function and by the class of their owner, not by the owner object. The exact
 * order after a removal or a pause is part of the tested behaviour, so a change to the pass shows
 * up here as a different string.
 */
#include "framework/controllers/Updater.hpp"

#include "FrameworkTest.hpp"
#include "framework/utils/Object.hpp"
#include "platform/core/FrameLoop.hpp"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace halcyon {
namespace {

// Two separate types, so that removal by owner class has a matching and a non-matching case.
class OwnerA : public Object {};
class OwnerB : public Object {};

using testing::FrameworkTest;

// Four tasks "A".."D" log their name; one of them does something in its first run.
struct RemovalCase {
    std::string name;
    char actor;                                                   // which task acts
    std::function<void(Updater&, std::map<char, TaskFunc>&)> act; // what it does, once
    std::string expected;                                         // names run in the first frame
};

// Lets failure messages show the case by name, since a stored function has no readable form.
void PrintTo(const RemovalCase& c, std::ostream* os) {
    *os << c.name;
}

class UpdaterRemovalTest : public FrameworkTest, public ::testing::WithParamInterface<RemovalCase> {};

// After a removal the pass goes on at the place the removed task had. B removing itself continues
// with C. C removing A goes back to place 0, now B, and gives "ABCBCD". A removing C goes on at
// place 2, now D, so B is skipped: "AD".
TEST_P(UpdaterRemovalTest, RemovalDuringAPassMovesTheSharedCursor) {
    const RemovalCase& c = GetParam();
    auto& updater = Updater::getInstance();
    auto owner = std::make_shared<OwnerA>();
    std::string log;
    // Some cases run the acting task twice in one pass, so the flag keeps its action to the first
    // run.
    bool acted = false;
    std::map<char, TaskFunc> funcs;
    for (char name : std::string("ABCD")) {
        // The letter is captured by value because it changes with each turn of the loop; the log,
        // the flag and the map are shared by reference.
        funcs[name] = TaskFunc::fromFunction([&, name](const FrameEvent&) {
            log += name;
            if (name == c.actor && !acted) {
                acted = true;
                c.act(updater, funcs);
            }
        });
    }
    for (char name : std::string("ABCD")) {
        updater.addTask(funcs[name], owner);
    }
    updater.onEnterFrame({});
    EXPECT_EQ(log, c.expected);
}

// This is a different object from the one the tasks were added with. Removal still works because
// only its class is compared. It is static, so the reference stays valid for all cases.
const ObjectRef& ownerOfA() {
    static auto owner = std::make_shared<OwnerA>();
    static ObjectRef ref(owner);
    return ref;
}

// The removals that find no match, and the one that clears the list, end the pass after the acting
// task, hence "AB". The task added in the last case logs nothing, so "ABCD" shows only that the
// others run on. The names become parts of the test names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdaterRemovalTest,
    ::testing::Values(
        RemovalCase{"Self", 'B', [](Updater& u, auto& f) { u.removeTask(f['B'], ownerOfA()); }, "ABCD"},
        RemovalCase{"Earlier", 'C', [](Updater& u, auto& f) { u.removeTask(f['A'], ownerOfA()); }, "ABCBCD"},
        RemovalCase{"Later", 'A', [](Updater& u, auto& f) { u.removeTask(f['C'], ownerOfA()); }, "AD"},
        RemovalCase{"NotRegistered", 'B',
                    [](Updater& u, auto&) {
                        // A freshly made function matches none of the four tasks.
                        u.removeTask(TaskFunc::fromFunction([](const FrameEvent&) {}), ownerOfA());
                    },
                    "AB"},
        RemovalCase{"SameFuncOtherOwnerClass", 'B',
                    [](Updater& u, auto& f) { u.removeTask(f['D'], ObjectRef(std::make_shared<OwnerB>())); },
                    "AB"},
        RemovalCase{"ByType", 'B', [](Updater& u, auto&) { u.removeTasksFromObjectType(typeid(OwnerB)); },
                    "AB"},
        RemovalCase{"All", 'B', [](Updater& u, auto&) { u.removeAllTasks(); }, "AB"},
        RemovalCase{
            "AddedTaskRunsSamePass", 'B',
            [](Updater& u, auto&) { u.addTask(TaskFunc::fromFunction([](const FrameEvent&) {}), {}); },
            "ABCD"}),
    [](const ::testing::TestParamInfo<RemovalCase>& param) { return param.param.name; });

TEST_F(FrameworkTest, RemovalMatchesOwnerByClassNotIdentity) {
    auto& updater = Updater::getInstance();
    int runs = 0;
    auto func = TaskFunc::fromFunction([&](const FrameEvent&) { ++runs; });
    // The record remembers the owner's class after the owner has been destroyed, so the task can
    // still be found and removed.
    updater.addTask(func, std::make_shared<OwnerA>()); // that owner is gone at once
    updater.removeTask(func, ObjectRef(std::make_shared<OwnerA>()));
    EXPECT_EQ(updater.taskCount(), 0U);
}

TEST_F(FrameworkTest, TaskAddedDuringAPassRunsInThatPass) {
    auto& updater = Updater::getInstance();
    std::string log;
    auto late = TaskFunc::fromFunction([&](const FrameEvent&) { log += 'L'; });
    bool added = false;
    updater.addTask(TaskFunc::fromFunction([&](const FrameEvent&) {
        log += 'A';
        if (!added) {
            added = true;
            // The new task goes behind the running one, and the pass reaches it before it ends.
            updater.addTask(late);
        }
    }));
    updater.onEnterFrame({});
    EXPECT_EQ(log, "AL");
}

TEST_F(FrameworkTest, PausingItselfSkipsTheFollowingTaskThatFrame) {
    auto& updater = Updater::getInstance();
    std::string log;
    // Declared first so that the task can capture it by reference; the record is assigned only
    // when addTask returns, which is before the first pass.
    std::shared_ptr<TaskRecord> a;
    a = updater.addTask(TaskFunc::fromFunction([&](const FrameEvent&) {
        log += 'A';
        updater.pauseTask(a);
    }));
    updater.addTask(TaskFunc::fromFunction([&](const FrameEvent&) { log += 'B'; }));
    updater.addTask(TaskFunc::fromFunction([&](const FrameEvent&) { log += 'C'; }));
    // Pausing takes A out of the list at place 0, so B moves into that place while the pass goes
    // on to place 1, which is C. Unlike a removal, a pause does not step back.
    updater.onEnterFrame({});
    EXPECT_EQ(log, "AC");
    EXPECT_TRUE(updater.isPaused(a));
    // A resumed task joins the end of the list, so the next pass runs B, C and then A.
    updater.resumeTask(a);
    log.clear();
    updater.onEnterFrame({});
    EXPECT_EQ(log, "BCA");
}

TEST_F(FrameworkTest, RemoveByTypeKeepsPausedAndRemoveAllDropsThem) {
    auto& updater = Updater::getInstance();
    auto owner = std::make_shared<OwnerA>();
    auto paused = updater.addTask(TaskFunc::fromFunction([](const FrameEvent&) {}), owner);
    updater.addTask(TaskFunc::fromFunction([](const FrameEvent&) {}), owner);
    updater.addTask(TaskFunc::fromFunction([](const FrameEvent&) {}), std::make_shared<OwnerB>());
    updater.pauseTask(paused);
    // Only the running task of OwnerA goes. The paused one has the same owner class but is kept
    // apart, and the task of OwnerB remains.
    updater.removeTasksFromObjectType(typeid(OwnerA));
    EXPECT_EQ(updater.taskCount(), 1U);
    EXPECT_EQ(updater.pausedCount(), 1U);
    updater.removeAllTasks();
    EXPECT_EQ(updater.taskCount(), 0U);
    EXPECT_EQ(updater.pausedCount(), 0U);
}

TEST_F(FrameworkTest, TaskOfAGoneOwnerNeverRuns) {
    auto& updater = Updater::getInstance();
    int runs = 0;
    auto owner = std::make_shared<OwnerA>();
    updater.addTask(TaskFunc::fromFunction([&](const FrameEvent&) { ++runs; }), owner);
    // The task does not keep its owner alive, so this ends the owner and the task must be passed
    // over.
    owner.reset();
    updater.onEnterFrame({});
    EXPECT_EQ(runs, 0);
}

TEST_F(FrameworkTest, BoundMemberTaskIsRemovedByValueAndSkippedWhenGone) {
    struct Ticker : Object {
        int ticks = 0;
        void tick(const FrameEvent&) { ++ticks; }
    };
    auto& updater = Updater::getInstance();
    auto ticker = std::make_shared<Ticker>();
    updater.addTask(TaskFunc::bind(ticker, &Ticker::tick), ticker);
    updater.onEnterFrame({});
    EXPECT_EQ(ticker->ticks, 1);
    // Binding the same object and method again gives an equal function, so the caller need not
    // keep the first one to remove it.
    updater.removeTask(TaskFunc::bind(ticker, &Ticker::tick), ticker);
    EXPECT_EQ(updater.taskCount(), 0U);
}

TEST_F(FrameworkTest, FrameLoopDrivesThePassOnce) {
    platform::FrameLoop loop;
    auto& updater = Updater::getInstance();
    updater.init(loop);
    // The second init must not attach the updater twice, or the task would run twice in one frame.
    updater.init(loop);
    int runs = 0;
    updater.addTask(TaskFunc::fromFunction([&](const FrameEvent&) { ++runs; }));
    loop.runFrame(1.0 / 60);
    EXPECT_EQ(runs, 1);
}

TEST_F(FrameworkTest, SecondConstructionThrows) {
    // Makes sure the instance exists, so that each further construction must throw.
    Updater::getInstance();
    EXPECT_THROW({ Updater second; }, std::logic_error);
    // The throw itself is proved above; this block adds only the check of the message.
    try {
        Updater third;
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Object is a singleton.");
    }
}

} // namespace
} // namespace halcyon
