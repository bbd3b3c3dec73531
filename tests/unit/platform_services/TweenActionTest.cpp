/*
 * Checks the callable wrapper that tweens use for their actions: when it counts as empty, and how
 * copying, moving and assigning treat the callable inside. Ownership is observed from outside
 * through shared_ptr use counts, since each live copy of a capturing lambda adds one to the count.
 */
#include "platform/tween/TweenAction.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>

namespace platform {
namespace {

void freeFunction() {}

TEST(TweenActionTest, EmptyFunctionsAndNullPointersAreNoAction) {
    const std::function<void()> emptyFunction;
    void (*nullPointer)() = nullptr;
    const struct {
        const char* name;
        TweenAction action;
        bool set;
    } cases[] = {
        {"default", TweenAction{}, false},
        {"nullptr", TweenAction(nullptr), false},
        {"empty std::function", TweenAction(emptyFunction), false},
        {"null function pointer", TweenAction(nullPointer), false},
        {"function", TweenAction(&freeFunction), true},
        {"std::function", TweenAction(std::function<void()>([] {})), true},
        {"lambda", TweenAction([] {}), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<bool>(c.action), c.set) << c.name;
    }
    // Calling an empty action throws the same exception as calling an empty std::function.
    EXPECT_THROW(TweenAction{}(), std::bad_function_call);
}

// Small captures stay in place, big ones go to the heap: both behave the same.
TEST(TweenActionTest, CopiesAndMovesCallTheSameActionAndFreeWhatItHoldsOnce) {
    for (const bool big : {false, true}) {
        auto held = std::make_shared<int>(0);
        // Sixteen doubles add 128 bytes to the capture, which makes it the big case. They are all
        // zero, so the lambda still adds 1, and a badly copied capture could change the sum.
        std::array<double, 16> padding{};
        TweenAction action;
        if (big) {
            action = [held, padding] {
                *held += 1 + static_cast<int>(padding[0]);
            };
        } else {
            // The weak_ptr widens the small capture without raising use_count, so both cases
            // expect the same numbers.
            std::weak_ptr<int> weak = held;
            action = [held, weak] {
                *held += 1;
            };
        }
        TweenAction copy = action;
        TweenAction moved = std::move(action);
        EXPECT_FALSE(static_cast<bool>(action)) << big; // NOLINT(bugprone-use-after-move)
        copy();
        moved();
        EXPECT_EQ(*held, 2) << big;
        // The three owners are held, copy and moved; the moved-from action must have kept nothing.
        EXPECT_EQ(held.use_count(), 3) << big;
        copy = nullptr;
        EXPECT_EQ(held.use_count(), 2) << big;
        moved = TweenAction{};
        EXPECT_EQ(held.use_count(), 1) << big;
    }
}

TEST(TweenActionTest, AssigningOverAnActionReleasesTheOldOne) {
    auto first = std::make_shared<int>(0);
    auto second = std::make_shared<int>(0);
    TweenAction action = [first] {
        ++*first;
    };
    const TweenAction other = [second] {
        ++*second;
    };
    // Copying over the action must destroy the old lambda, which drops first back to one owner,
    // while other stays usable because it is const.
    action = other;
    EXPECT_EQ(first.use_count(), 1);
    action();
    EXPECT_EQ(*second, 1);
    EXPECT_EQ(*first, 0);
    action = action; // NOLINT(misc-redundant-expression): assigning to itself keeps it
    action();
    EXPECT_EQ(*second, 2);
}

} // namespace
} // namespace platform
