#include "platform/core/InPlaceFunction.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace platform {
namespace {

// Arguments reach the callable and its result comes back, in place and on the heap alike.
TEST(InPlaceFunctionTest, PassesArgumentsAndReturnsTheResultWhereverTheCallableIsKept) {
    auto held = std::make_shared<int>(10);
    std::array<double, 16> padding{};
    using Sum = InPlaceFunction<int(int, const std::string&)>;
    const struct {
        const char* name;
        Sum f;
    } cases[] = {
        {"in place",
         Sum([held](int a, const std::string& s) { return *held + a + static_cast<int>(s.size()); })},
        {"on the heap", Sum([held, padding](int a, const std::string& s) {
             return *held + a + static_cast<int>(s.size()) + static_cast<int>(padding[0]);
         })},
    };
    for (const auto& c : cases) {
        const Sum copy = c.f;
        EXPECT_EQ(copy(5, "abc"), 18) << c.name;
    }
    EXPECT_THROW(Sum{}(1, ""), std::bad_function_call);
}

// A wider buffer holds another in-place function whole (an adapter wrapping a caller's action).
TEST(InPlaceFunctionTest, AWiderOneHoldsAnotherInPlace) {
    using Inner = InPlaceFunction<void()>;
    using Outer = InPlaceFunction<void(int, bool), 80>;
    static_assert(sizeof(Inner) <= Outer::kInlineSize);
    int calls = 0;
    Inner inner = [&calls] {
        ++calls;
    };
    Outer outer = [done = std::move(inner)](int, bool finished) {
        if (finished) {
            done();
        }
    };
    Outer moved = std::move(outer);
    EXPECT_FALSE(static_cast<bool>(outer)); // NOLINT(bugprone-use-after-move)
    moved(1, false);
    moved(1, true);
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace platform
