#include "platform/core/SafePath.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace platform {
namespace {

// A file below a root, as the sound players and the file roots ask for one: whatever climbs out,
// by slash or back-slash, names a root of its own, or names no file at all is refused.
TEST(SafePathTest, AFileBelowTheRootOrNothing) {
    struct Case {
        const char* label;
        std::string_view path;
        std::optional<std::filesystem::path> file;
    };
    const Case cases[] = {
        {"plain", "instruments/piano/l4-36.mp3", "/install/instruments/piano/l4-36.mp3"},
        {"back-slashes are separators", "instruments\\piano\\l4-36.mp3",
         "/install/instruments/piano/l4-36.mp3"},
        {"a step back that stays inside", "instruments/x/../piano/l4-36.mp3",
         "/install/instruments/piano/l4-36.mp3"},
        {"climbs out", "../outside.mp3", std::nullopt},
        {"climbs out later", "instruments/../../etc/passwd", std::nullopt},
        {"climbs out by back-slashes", "sub\\..\\..\\outside.mp3", std::nullopt},
        {"absolute", "/etc/passwd", std::nullopt},
        {"network share", "\\\\server\\share\\x.mp3", std::nullopt},
        {"drive", "C:\\sounds\\x.mp3", std::nullopt},
        {"empty", "", std::nullopt},
        {"the root itself", ".", std::nullopt},
        {"back to the root", "instruments/..", std::nullopt},
        {"nul inside", std::string_view("a.mp3\0/../../x", 15), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(SafePath::resolveFile("/install", c.path), c.file);
    }
}

} // namespace
} // namespace platform
