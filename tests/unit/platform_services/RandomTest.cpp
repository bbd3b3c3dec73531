/*
 * Checks that Random is repeatable for a given seed and that its draws stay within their limits,
 * 1.0 excluded for doubles and both ends included for integers.
 */
#include "platform/time/Random.hpp"

#include <gtest/gtest.h>

#include <set>

namespace platform {
namespace {

TEST(RandomTest, SameSeedRepeatsTheSameDraws) {
    Random a(42);
    Random b(42);
    Random c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const double x = a.nextDouble();
        EXPECT_EQ(x, b.nextDouble());
        differs = differs || x != c.nextDouble();
        EXPECT_GE(x, 0.0);
        EXPECT_LT(x, 1.0);
    }
    EXPECT_TRUE(differs);
    // 100 draws have already been made, so reseeding must discard that state to match a fresh
    // generator.
    a.reseed(7);
    Random d(7);
    EXPECT_EQ(a.nextInt(0, 1000000), d.nextInt(0, 1000000));
}

TEST(RandomTest, WholeNumbersCoverTheClosedRange) {
    Random random(1);
    std::set<std::int64_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const auto v = random.nextInt(1, 4);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 4);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<std::int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(random.nextInt(5, 5), 5);
}

} // namespace
} // namespace platform
