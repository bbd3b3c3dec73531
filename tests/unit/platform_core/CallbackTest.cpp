/*
 * Checks two properties of Callback: when two callbacks compare equal, and what happens to one
 * tied to a shared object after that object dies. Identity comes from an object and method, from a
 * CallbackToken's owner and key, or from a fresh identity given by fromFunction. Base and Derived
 * supply methods whose effect shows in one counter.
 */
#include "platform/core/Callback.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace platform {
namespace {

struct Base {
    void onValue(int v) { seen += v; }
    int seen = 0;
};
// Inherits onValue, so the same method can be named through either class and must still compare
// equal.
struct Derived : Base {
    void onOther(int v) { seen -= v; }
};

using IntCallback = Callback<void(int)>;

// Display listeners, frame tasks and event records are one type: whichever way two callbacks were
// made, they are equal only when they name the same action.
TEST(CallbackTest, EqualOnlyWhenTheyNameTheSameAction) {
    Derived d;
    Derived other;
    auto shared = std::make_shared<Derived>();
    // Same lambda text, two separate calls: each gets its own identity, so only a copy of fresh
    // equals fresh.
    const auto fresh = IntCallback::fromFunction([](int) {});
    const auto fresh2 = IntCallback::fromFunction([](int) {});
    // A fresh identity is a key of a token of its own: it never meets a registrar's token with
    // the same key.
    const IntCallback nullOwnerKey1(CallbackToken{nullptr, 1}, [](int) {});
    struct Case {
        const char* label;
        IntCallback a;
        IntCallback b;
        bool equal;
    };
    const Case cases[] = {
        {"same object and method", IntCallback(&d, &Base::onValue), IntCallback(&d, &Base::onValue), true},
        {"method reached through the derived class", IntCallback(&d, &Derived::onValue),
         IntCallback(static_cast<Base*>(&d), &Base::onValue), true},
        {"other method", IntCallback(&d, &Base::onValue), IntCallback(&d, &Derived::onOther), false},
        {"other object", IntCallback(&d, &Base::onValue), IntCallback(&other, &Base::onValue), false},
        {"shared and plain binding of one object", IntCallback::bind(shared, &Base::onValue),
         IntCallback(shared.get(), &Base::onValue), true},
        {"same token", IntCallback(CallbackToken{&d, 2}, [](int) {}),
         IntCallback(CallbackToken{&d, 2}, [](int) {}), true},
        {"other key", IntCallback(CallbackToken{&d, 2}, [](int) {}),
         IntCallback(CallbackToken{&d, 3}, [](int) {}), false},
        {"token against binding", IntCallback(CallbackToken{&d, 2}, [](int) {}),
         IntCallback(&d, &Base::onValue), false},
        {"a copy of a fresh one", fresh, fresh, true},
        {"two fresh ones", fresh, fresh2, false},
        {"fresh against a null owner's first key", IntCallback::fromFunction([](int) {}), nullOwnerKey1,
         false},
        {"two empty", IntCallback(), IntCallback(), true},
        {"empty against fresh", IntCallback(), fresh, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.a == c.b, c.equal);
        // Compared in both directions, so equality has to be symmetric for pairs made in different
        // ways too.
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST(CallbackTest, ABindingToASharedObjectDoesNothingOnceItHasGone) {
    auto shared = std::make_shared<Derived>();
    const auto bound = IntCallback::bind(shared, &Base::onValue);
    // Built by the constructor from the shared_ptr itself, unlike the shared.get() case above,
    // which passes a plain pointer.
    const auto weak = IntCallback(shared, &Base::onValue);
    int guardedCalls = 0;
    const auto guarded = IntCallback::guarded(shared, [&](int) { ++guardedCalls; });
    bound(2);
    weak(3);
    guarded(1);
    // bound adds 2 and weak adds 3; guarded counts on its own.
    EXPECT_EQ(shared->seen, 5);
    EXPECT_EQ(guardedCalls, 1);
    // Drops the last owner. A callback that kept the object alive would fail the expired() checks
    // below.
    shared.reset();
    EXPECT_TRUE(bound.expired());
    EXPECT_TRUE(guarded.expired());
    // Calling an expired callback must return quietly; for bound and weak the check is that the
    // call doesn't touch the destroyed object.
    bound(2);
    weak(3);
    guarded(1);
    // Still 1 from the call before the reset, so the guarded lambda did not run again.
    EXPECT_EQ(guardedCalls, 1);
}

} // namespace
} // namespace platform
