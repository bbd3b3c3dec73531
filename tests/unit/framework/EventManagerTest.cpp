/*
 * Checks that the event manager's records stay in step with the listeners held by the targets, and
 * that frame tasks go together with the listeners of their owner. Button stores subscriptions in a
 * plain vector, subscribeEvent fills it and returns the function that undoes the entry, and emit
 * calls what is stored. The tests therefore look at both sides: the manager's size or dump text,
 * and the button's vector or a click counter.
 */
#include "framework/controllers/EventManager.hpp"

#include "FrameworkTest.hpp"
#include "framework/controllers/Updater.hpp"
#include "framework/utils/ClassRegistry.hpp"

#include <algorithm>
#include <vector>

namespace halcyon::fakes {

// A target that keeps its listeners in a list, like the display tree does.
class Button : public Object {
public:
    struct Listener {
        std::string type;
        EventCallback cb;
    };
    std::vector<Listener> listeners;

    void emit(const std::string& type) {
        // The loop runs over a copy because a callback may add or remove listeners on this same
        // button, which would invalidate iterators into the live vector. A listener removed
        // meanwhile still gets the current event.
        auto copy = listeners;
        for (auto& l : copy) {
            if (l.type == type) {
                Event e(type);
                l.cb(e);
            }
        }
    }
};
class Screen : public Object {};
class OtherScreen : public Object {};
class SpecialButton : public Button {};

// It sits in Button's namespace, so an unqualified call with a Button argument finds it through
// argument-dependent lookup. The returned closure copies type and cb but takes the button as a
// parameter, so holding it does not keep the target alive. It erases entries equal in both type
// and callback, and does nothing when none match.
std::function<void(Button&)> subscribeEvent(Button& target, const std::string& type,
                                            const EventCallback& cb) {
    target.listeners.push_back({type, cb});
    return [type, cb](Button& t) {
        auto& l = t.listeners;
        l.erase(
            std::remove_if(l.begin(), l.end(), [&](const auto& x) { return x.type == type && x.cb == cb; }),
            l.end());
    };
}

} // namespace halcyon::fakes

HALCYON_REGISTER_CLASS(halcyon::fakes::Button, "test.display::Button")
HALCYON_REGISTER_CLASS(halcyon::fakes::Screen, "test.screens::Screen")

namespace halcyon {
namespace {

using fakes::Button;
using testing::FrameworkTest;

TEST_F(FrameworkTest, SameTargetTypeAndActionSubscribeOnce) {
    auto& events = EventManager::getInstance();
    auto button = std::make_shared<Button>();
    int clicks = 0;
    auto cb = EventCallback::fromFunction([&](Event&) { ++clicks; });
    events.addEventListener(button, "click", cb);
    events.addEventListener(button, "click", cb);
    button->emit("click");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(events.size(), 1U);
    events.removeEventListener(button, "click", cb);
    button->emit("click");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(events.size(), 0U);
    events.removeEventListener(button, "click", cb); // nothing left: harmless
}

TEST_F(FrameworkTest, RemovingByClassMatchesTargetOrOwnerExactlyAndDropsTasks) {
    auto& events = EventManager::getInstance();
    auto screen = std::make_shared<fakes::Screen>();
    auto other = std::make_shared<fakes::OtherScreen>();
    auto plain = std::make_shared<Button>();
    auto special = std::make_shared<fakes::SpecialButton>();
    auto cb = EventCallback::fromFunction([](Event&) {});
    events.addEventListener(plain, "click", cb, screen);   // owner matches
    events.addEventListener(special, "click", cb, other);  // neither matches
    events.addEventListener(plain, "mouseDown", cb);       // target class Button
    events.addEventListener(special, "mouseDown", cb);     // derived from Button: kept
    events.addEventListener(plain, "mouseUp", cb, screen); // owner matches
    Updater::getInstance().addTask(TaskFunc::fromFunction([](const FrameEvent&) {}), screen);
    Updater::getInstance().addTask(TaskFunc::fromFunction([](const FrameEvent&) {}), other);

    // Entries one and five are owned by screen, so five minus two leaves three, and plain keeps
    // just its mouseDown listener.
    events.removeAllEventListenersFromObjectType(typeid(fakes::Screen));
    EXPECT_EQ(events.size(), 3U);
    EXPECT_EQ(plain->listeners.size(), 1U);
    EXPECT_EQ(Updater::getInstance().taskCount(), 1U);

    // The class must match exactly: the mouseDown entry on plain goes, while both entries on
    // special stay.
    events.removeAllEventListenersFromObjectType(typeid(Button));
    EXPECT_EQ(events.size(), 2U);
    EXPECT_TRUE(plain->listeners.empty());
    EXPECT_EQ(special->listeners.size(), 2U);

    // The task counted above belongs to other, and a full clear must leave no tasks either.
    events.removeAllEventListeners();
    EXPECT_EQ(events.size(), 0U);
    EXPECT_TRUE(special->listeners.empty());
    EXPECT_EQ(Updater::getInstance().taskCount(), 0U);
}

TEST_F(FrameworkTest, DumpListsHandlersOwnersAndTotal) {
    auto& events = EventManager::getInstance();
    EXPECT_EQ(events.dumpText(), "\n----------------- EVENT STACK ----------------\n"
                                 "+++++++ TOTAL EVENTS: 0\n"
                                 "----------------------------------------------\n");
    auto button = std::make_shared<Button>();
    auto screen = std::make_shared<fakes::Screen>();
    events.addEventListener(button, "click", EventCallback::fromFunction([](Event&) {}), screen);
    events.addEventListener(button, "mouseDown", EventCallback::fromFunction([](Event&) {}));
    // The names come from the class registrations near the top, and the owner part is left out for
    // an entry added without one.
    EXPECT_EQ(events.dumpText(), "\n----------------- EVENT STACK ----------------\n"
                                 "+ HANDLER: test.display::Button (OWNER: test.screens::Screen) -> click\n"
                                 "+ HANDLER: test.display::Button -> mouseDown\n"
                                 "+++++++ TOTAL EVENTS: 2\n"
                                 "----------------------------------------------\n");
}

TEST_F(FrameworkTest, ListenerOfAGoneObjectNeverRuns) {
    struct Listener : Object {
        int heard = 0;
        void onClick(Event&) { ++heard; }
    };
    auto& events = EventManager::getInstance();
    auto button = std::make_shared<Button>();
    auto listener = std::make_shared<Listener>();
    // The callback writes to the listener itself, so running it after the reset below would be a
    // write to freed memory.
    events.addEventListener(button, "click", EventCallback::bind(listener, &Listener::onClick), listener);
    button->emit("click");
    EXPECT_EQ(listener->heard, 1);
    listener.reset();
    button->emit("click"); // must not touch the freed listener (ASan build)
    events.removeEventListener(button, "click", EventCallback{});
    SUCCEED();
}

} // namespace
} // namespace halcyon
