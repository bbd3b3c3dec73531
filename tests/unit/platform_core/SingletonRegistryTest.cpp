/*
 * Registers two reset functions, one of them twice, and checks the order in which resetAll runs
 * them.
 */
#include "platform/core/SingletonRegistry.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform {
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

TEST(SingletonRegistryTest, ResetsEachRegisteredSingletonOnceNewestFirst) {
    auto& registry = SingletonRegistry::instance();
    registry.add(&resetFirst);
    registry.add(&resetSecond);
    // The repeat neither adds a second run nor makes resetFirst the newest: it still runs last.
    registry.add(&resetFirst);
    resets().clear();
    registry.resetAll();
    EXPECT_EQ(resets(), "second first ");
}

} // namespace
} // namespace platform
