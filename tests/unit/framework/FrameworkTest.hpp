#pragma once

#include "framework/utils/SingletonRegistry.hpp"

#include <gtest/gtest.h>

namespace halcyon::testing {

// Every framework test starts and ends without singletons.
class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override { SingletonRegistry::instance().resetAll(); }
    void TearDown() override { SingletonRegistry::instance().resetAll(); }
};

} // namespace halcyon::testing
