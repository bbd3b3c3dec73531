/*
 * Checks that registered reset functions run in reverse order of registration, and that adding one
 * again neither runs it twice nor changes its place.
 */
#include "game/config/Singletons.hpp"

#include <gtest/gtest.h>

#include <string>

namespace keyrush {
namespace {

std::string& resets() {
    static std::string order;
    return order;
}

void resetFirst() {
    resets() += "first ";
}
void resetSecond() {
    resets() += "second ";
}

TEST(SingletonsTest, ResetsEachRegisteredSingletonOnceNewestFirst) {
    Singletons::add(&resetFirst);
    Singletons::add(&resetSecond);
    Singletons::add(&resetFirst);
    resets().clear();
    Singletons::resetAllForTests();
    EXPECT_EQ(resets(), "second first ");
}

} // namespace
} // namespace keyrush
