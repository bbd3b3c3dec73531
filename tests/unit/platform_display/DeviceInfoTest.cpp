/*
 * Compares the system description with what uname reports and the runtime version with an SDL
 * version pattern, and checks that the screen size passed in comes back when there is no video.
 */
#include "platform/device/DeviceInfo.hpp"

#include <gtest/gtest.h>
#include <regex>
#include <sys/utsname.h>

using platform::DeviceInfo;

namespace {

TEST(DeviceInfo, DescribesTheSystemAndRuntime) {
    utsname u{};
    ASSERT_EQ(::uname(&u), 0);
    EXPECT_EQ(DeviceInfo::osDescription(), std::string(u.sysname) + " " + u.release + " " + u.machine);
    EXPECT_TRUE(std::regex_match(DeviceInfo::runtimeVersion(), std::regex(R"(SDL \d+\.\d+\.\d+)")))
        << DeviceInfo::runtimeVersion();
}

TEST(DeviceInfo, ScreenSizeFallsBackWithoutVideo) {
    const auto size = DeviceInfo::screenPixelSize({1080, 1920});
    EXPECT_EQ(size.width, 1080);
    EXPECT_EQ(size.height, 1920);
}

} // namespace
