/*
 * Tests the include check on a small source tree created on disk for each test. The fixture writes
 * empty files and parses a target map that points at them; a test then fills in the includes it
 * needs, builds a checker and compares the violations or owners it returns. The checker keeps only
 * the target map and tables made from it, and reads file contents when asked, so one checker can
 * serve many rewrites of the same file.
 */
#include "tests/unit/include_boundaries/IncludeBoundaries.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace keyrush::boundaries {
namespace {
namespace fs = std::filesystem;

// A small tree of four targets: top links mid, mid links lower; side stands alone. top/Local.hpp has
// no source of its name, tests/ and orphan/ belong to no target.
class IncludeBoundariesTest : public ::testing::Test {
protected:
    // The files have to exist because an include that names no regular file is taken for an
    // external header and skipped. The process id and test name in the folder keep tests that run
    // in parallel apart.
    void SetUp() override {
        root = fs::temp_directory_path() / ("keyrush-boundaries-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        for (const char* file :
             {"lower/Low.hpp", "lower/Low.cpp", "mid/Mid.hpp", "mid/Mid.cpp", "top/Top.cpp", "top/Local.hpp",
              "side/Side.hpp", "side/Side.cpp", "tests/Helper.hpp", "orphan/Stray.hpp"}) {
            write(file, "");
        }
        // nlohmann_json and keyrush_options are linked but have no target line, so they stand for
        // external libraries. The target low lives in lower/, which shows that messages name the
        // target and not the folder.
        std::istringstream map("target low\n"
                               "source " +
                               (root / "lower/Low.cpp").string() +
                               "\n"
                               "dep nlohmann_json\n"
                               "target mid\n"
                               "source " +
                               (root / "mid/Mid.cpp").string() +
                               "\n"
                               "dep low\n"
                               "target top\n"
                               "source " +
                               (root / "top/Top.cpp").string() +
                               "\n"
                               "dep mid\n"
                               "dep keyrush_options\n"
                               "target side\n"
                               "source " +
                               (root / "side/Side.cpp").string() + "\n");
        targets = TargetMap::read(map);
    }
    void TearDown() override { fs::remove_all(root); }

    // The temporary stream closes at the end of its statement, so the text is on disk before a
    // check reads it. Opening truncates, so writing "" empties the file again.
    void write(const std::string& relative, const std::string& text) const {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << text;
    }

    fs::path root;
    TargetMap targets;
};

struct IncludeCase {
    const char* label;
    const char* file;
    const char* text;
    // The reason of the one violation expected, empty when the include is allowed.
    const char* reason;
};

TEST_F(IncludeBoundariesTest, AnIncludeMayReachItsOwnTargetAndWhatItLinksOnly) {
    const IncludeCase cases[] = {
        {"a header of its own folder", "top/Top.cpp", "#include \"top/Local.hpp\"\n", ""},
        {"beside the file, by its name alone", "top/Top.cpp", "#include \"Local.hpp\"\n", ""},
        {"a linked target", "mid/Mid.cpp", "#include \"lower/Low.hpp\"\n", ""},
        {"a target linked through another", "top/Top.cpp", "#include \"lower/Low.hpp\"\n", ""},
        {"a system or external header", "top/Top.cpp", "#include \"gtest/gtest.h\"\n#include <vector>\n", ""},
        {"a commented-out include", "top/Top.cpp", "// #include \"side/Side.hpp\"\n", ""},
        {"spaces inside the directive", "top/Top.cpp", "  #  include \"side/Side.hpp\"\n",
         "belongs to side, which top does not link"},
        {"a target it does not link", "top/Top.cpp", "#include \"side/Side.hpp\"\n",
         "belongs to side, which top does not link"},
        {"upwards, from a source", "lower/Low.cpp", "#include \"mid/Mid.hpp\"\n",
         "belongs to mid, which low does not link"},
        {"upwards, from a header", "lower/Low.hpp", "#include \"top/Local.hpp\"\n",
         "belongs to top, which low does not link"},
        {"climbing out of the folder", "lower/Low.cpp", "#include \"../mid/Mid.hpp\"\n",
         "belongs to mid, which low does not link"},
        {"a test's helper", "top/Top.cpp", "#include \"tests/Helper.hpp\"\n", "names a file of no target"},
        {"a file no target owns", "orphan/Stray.hpp", "",
         "belongs to no target (no target compiles a source in its folder)"},
    };
    // Built once, before the loop changes any file, since file contents play no part in the
    // tables.
    const IncludeBoundaries boundaries(targets, root);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write(c.file, c.text);
        const auto violations = boundaries.checkFile(root / c.file);
        if (std::string(c.reason).empty()) {
            // The message is evaluated only when the expectation fails, and then there is a first
            // violation to describe.
            EXPECT_TRUE(violations.empty()) << violations.front().describe(root);
        } else {
            // Has to be an ASSERT, because front() on an empty vector is undefined.
            ASSERT_EQ(violations.size(), 1u);
            EXPECT_EQ(violations.front().reason, c.reason);
            EXPECT_EQ(violations.front().file, (root / c.file).lexically_normal());
        }
        // Empties the file again so that this case's include cannot count in a later case on the
        // same file.
        write(c.file, "");
    }
}

TEST_F(IncludeBoundariesTest, TheWholeTreeReportsEachViolationWithItsLine) {
    write("top/Top.cpp", "#include \"mid/Mid.hpp\"\n\n#include \"side/Side.hpp\"\n");
    write("side/Side.hpp", "#include \"top/Local.hpp\"\n");
    const IncludeBoundaries boundaries(targets, root);
    std::vector<std::string> lines;
    // The folder "missing" does not exist and must be passed over. Results follow the sorted
    // paths, so side comes before top whatever the order of the arguments.
    for (const auto& violation : boundaries.check({"lower", "mid", "side", "top", "missing"})) {
        lines.push_back(violation.describe(root));
    }
    const std::vector<std::string> expected = {
        "side/Side.hpp:1: #include \"top/Local.hpp\": belongs to top, which side does not link",
        "top/Top.cpp:3: #include \"side/Side.hpp\": belongs to side, which top does not link",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(IncludeBoundariesTest, LinksAreFollowedThroughCyclesAndUnknownNames) {
    // The targets a and b link each other, and "external" has no target line, so the walk must end
    // and must leave that name out.
    std::istringstream map("target a\ndep b\ntarget b\ndep a\ndep c\ntarget c\ndep external\n");
    const IncludeBoundaries boundaries(TargetMap::read(map), root);
    EXPECT_EQ(boundaries.reachable("a"), (std::set<std::string>{"a", "b", "c"}));
    EXPECT_EQ(boundaries.reachable("c"), (std::set<std::string>{"c"}));
}

TEST_F(IncludeBoundariesTest, AHeaderBelongsToTheTargetOfItsSourceElseToItsFolders) {
    write("shared/One.cpp", "");
    write("shared/Two.cpp", "");
    write("shared/deeper/Plain.hpp", "");
    std::istringstream map("target one\nsource " + (root / "shared/One.cpp").string() +
                           "\ntarget two\nsource " + (root / "shared/Two.cpp").string() + "\n");
    const IncludeBoundaries boundaries(TargetMap::read(map), root);
    // owners looks at paths only, so One.hpp needs no file on disk. One.cpp beside it settles the
    // owner, while Other.hpp has no such source and falls back to both targets of shared/.
    EXPECT_EQ(boundaries.owners(root / "shared/One.hpp"), (std::set<std::string>{"one"}));
    EXPECT_EQ(boundaries.owners(root / "shared/Other.hpp"), (std::set<std::string>{"one", "two"}));
    // No source is compiled in deeper/, so the search climbs to shared/. For elsewhere/ it reaches
    // root without a match and gives an empty set.
    EXPECT_EQ(boundaries.owners(root / "shared/deeper/Plain.hpp"), (std::set<std::string>{"one", "two"}));
    EXPECT_TRUE(boundaries.owners(root / "elsewhere/Plain.hpp").empty());
}

} // namespace
} // namespace keyrush::boundaries
