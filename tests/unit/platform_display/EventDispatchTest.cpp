/*
 * Covers listeners as values, a dispatcher on its own, and events travelling through a display
 * tree. Removing a listener works by comparing it with an equal one, so the first tests fix what
 * makes two listeners equal: object and method for bound methods, the token for lambdas. The
 * dispatcher tests rely on that for duplicates and for changes made during a dispatch. The last
 * tests follow bubbling from the target to the stage, including a tree that changes on the way.
 */
#include "platform/display/Stage.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

namespace {

struct Recorder {
    std::vector<std::string> log;
    void onA(Event& e) { log.push_back("A:" + std::string(e.type())); }
    void onB(Event& e) { log.push_back("B:" + std::string(e.type())); }
};

TEST(Listener, BoundMethodsCompareByObjectAndMethod) {
    Recorder r1;
    Recorder r2;
    EXPECT_TRUE(Listener(&r1, &Recorder::onA) == Listener(&r1, &Recorder::onA));
    EXPECT_FALSE(Listener(&r1, &Recorder::onA) == Listener(&r1, &Recorder::onB));
    EXPECT_FALSE(Listener(&r1, &Recorder::onA) == Listener(&r2, &Recorder::onA));
    auto shared = std::make_shared<Recorder>();
    // A listener bound through a shared pointer can be removed with one built from the plain
    // pointer, since only the object's identity counts.
    EXPECT_TRUE(Listener(shared, &Recorder::onA) == Listener(shared.get(), &Recorder::onA));
}

struct SpecialRecorder : Recorder {
    void onC(Event& e) { log.push_back("C:" + std::string(e.type())); }
};

TEST(Listener, MethodOfABaseBindsThroughTheDerivedObject) {
    SpecialRecorder r;
    Recorder& base = r;
    // Both sides bind the same object and method, though one starts from a SpecialRecorder pointer
    // and the other from a Recorder pointer.
    EXPECT_TRUE(Listener(&r, &Recorder::onA) == Listener(&base, &Recorder::onA));
    EXPECT_FALSE(Listener(&r, &SpecialRecorder::onC) == Listener(&r, &Recorder::onA));
    Event e("x");
    Listener(&r, &Recorder::onA)(e);
    Listener(&r, &SpecialRecorder::onC)(e);
    EXPECT_EQ(r.log, (std::vector<std::string>{"A:x", "C:x"}));
}

TEST(Listener, LambdasCompareByToken) {
    // Only the address matters, as the identity inside the tokens. Lambdas cannot be compared
    // themselves, so owner and number stand for them, and two separate lambdas with equal tokens
    // count as the same listener.
    int owner = 0;
    const Listener a(ListenerToken{&owner, 1}, [](Event&) {});
    const Listener copy = a;
    EXPECT_TRUE(a == copy);
    EXPECT_TRUE(a == Listener(ListenerToken{&owner, 1}, [](Event&) {}));
    EXPECT_FALSE(a == Listener(ListenerToken{&owner, 2}, [](Event&) {}));
    Recorder r;
    EXPECT_FALSE(a == Listener(&r, &Recorder::onA));
}

TEST(Listener, SharedBindingSkipsAGoneObject) {
    auto r = std::make_shared<Recorder>();
    const Listener l(r, &Recorder::onA);
    Event e("x");
    l(e);
    EXPECT_EQ(r->log.size(), 1u);
    // Destroys the recorder, because the listener does not share ownership of it.
    r.reset();
    l(e); // must not touch the destroyed object
}

TEST(EventDispatcher, RemovesByTypeAndListenerAndIgnoresDuplicates) {
    Recorder r;
    EventDispatcher d;
    d.addEventListener("x", Listener(&r, &Recorder::onA));
    d.addEventListener("x", Listener(&r, &Recorder::onA));
    d.addEventListener("y", Listener(&r, &Recorder::onA));
    Event x("x");
    d.dispatchEvent(x);
    // One entry, because the second identical registration was ignored. Hence a single removal
    // below is enough, and the one for "y" is unaffected.
    EXPECT_EQ(r.log, std::vector<std::string>{"A:x"});
    d.removeEventListener("x", Listener(&r, &Recorder::onA));
    EXPECT_FALSE(d.hasEventListener("x"));
    EXPECT_TRUE(d.hasEventListener("y"));
}

TEST(EventDispatcher, RemovalAndAdditionDuringDispatchAreSafe) {
    EventDispatcher d;
    std::vector<std::string> log;
    int owner = 0;
    const Listener second(ListenerToken{&owner, 2}, [&](Event&) { log.push_back("second"); });
    const Listener late(ListenerToken{&owner, 3}, [&](Event&) { log.push_back("late"); });
    // The first listener removes itself and the second, and adds a third.
    Listener* firstPtr = nullptr;
    const Listener first(ListenerToken{&owner, 1}, [&](Event&) {
        log.push_back("first");
        d.removeEventListener("x", *firstPtr);
        d.removeEventListener("x", second);
        d.addEventListener("x", late);
    });
    firstPtr = const_cast<Listener*>(&first);
    d.addEventListener("x", first);
    d.addEventListener("x", second);
    Event e1("x");
    d.dispatchEvent(e1);
    EXPECT_EQ(log, std::vector<std::string>{"first"}); // second removed before its turn, late waits
    // Only late is left, and it runs for the first time in the next dispatch.
    EXPECT_EQ(d.listenerCount(), 1u);
    Event e2("x");
    d.dispatchEvent(e2);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "late"}));
}

TEST(EventDispatch, BubblesFromTargetToStageWithCurrentTarget) {
    auto stage = std::make_shared<Stage>();
    auto outer = stage->addChild(std::make_shared<Container>());
    auto inner = outer->addChild(std::make_shared<Container>());
    outer->setName("outer");
    inner->setName("inner");
    std::vector<std::string> log;
    for (DisplayObject* node :
         {static_cast<DisplayObject*>(stage.get()), static_cast<DisplayObject*>(outer.get()),
          static_cast<DisplayObject*>(inner.get())}) {
        // Each node logs its own name and the target's. The current target changes at every step
        // while the target stays inner.
        node->addEventListener(Event::CLICK, Listener(ListenerToken{node, 0}, [&log](Event& e) {
                                   log.push_back(e.currentTargetAs<DisplayObject>()->name() + "<-" +
                                                 e.targetAs<DisplayObject>()->name());
                               }));
    }
    Event click(Event::CLICK, true);
    inner->dispatchEvent(click);
    EXPECT_EQ(log, (std::vector<std::string>{"inner<-inner", "outer<-inner", "stage<-inner"}));

    log.clear();
    // Registered on outer after the logging listener, so outer still logs before the event stops,
    // and the stage hears nothing.
    outer->addEventListener(Event::CLICK,
                            Listener(ListenerToken{nullptr, 9}, [](Event& e) { e.stopPropagation(); }));
    Event again(Event::CLICK, true);
    inner->dispatchEvent(again);
    EXPECT_EQ(log, (std::vector<std::string>{"inner<-inner", "outer<-inner"}));

    log.clear();
    // Without bubbling only the target's listeners run, so neither outer nor the stage logs it.
    Event flat(Event::CLICK, false);
    inner->dispatchEvent(flat);
    EXPECT_EQ(log, std::vector<std::string>{"inner<-inner"});
}

TEST(EventDispatch, ListenerMayRemoveTheTargetFromTheTree) {
    auto stage = std::make_shared<Stage>();
    auto parent = stage->addChild(std::make_shared<Container>());
    // Held weakly, so the test does not keep the child alive and expired() can show whether
    // something else does.
    std::weak_ptr<Container> child = parent->addChild(std::make_shared<Container>());
    int stageHeard = 0;
    child.lock()->addEventListener("x", Listener(ListenerToken{nullptr, 1}, [&](Event&) {
                                       parent->removeChildren(); // drops the last owner of the target
                                   }));
    stage->addEventListener("x", Listener(ListenerToken{nullptr, 2}, [&](Event&) { ++stageHeard; }));
    Event e("x", true);
    // The temporary from lock() holds the target until this statement ends. The event is still in
    // scope at the expired() check, so it must not own its target after the dispatch.
    child.lock()->dispatchEvent(e);
    EXPECT_EQ(stageHeard, 1); // the path was fixed before dispatch
    EXPECT_TRUE(child.expired());
}

} // namespace
