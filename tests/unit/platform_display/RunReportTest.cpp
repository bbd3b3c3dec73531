/*
 * Checks the run report by filling one in, writing it to a temporary JSON file and parsing that
 * file again. Values, lists, errors and the frame count are compared as they appear in the parsed
 * document.
 */
#include "platform/app/RunReport.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using platform::RunReport;

namespace {

TEST(RunReport, CollectsEntriesAndWritesJson) {
    RunReport r;
    r.add("screens", "PreloadScreen");
    r.add("screens", "HomeScreen");
    r.set("score", 120);
    r.set("coins", 3);
    r.add("coins", 4); // adding to a set value keeps it
    r.addError("boom");
    r.setFramesRun(60);
    EXPECT_EQ(r.errorCount(), 1u);
    const auto path =
        std::filesystem::temp_directory_path() / ("kr-report-" + std::to_string(::getpid()) + ".json");
    ASSERT_TRUE(r.write(path.string()));
    std::ifstream in(path);
    const nlohmann::json doc = nlohmann::json::parse(in);
    EXPECT_EQ(doc["screens"], (nlohmann::json{"PreloadScreen", "HomeScreen"}));
    EXPECT_EQ(doc["score"], 120);
    // The single value 3 was turned into a list when 4 was added, so neither is lost.
    EXPECT_EQ(doc["coins"], (nlohmann::json{3, 4}));
    EXPECT_EQ(doc["errors"], nlohmann::json{"boom"});
    EXPECT_EQ(doc["frames"], 60);
    std::filesystem::remove(path);
    // A file that cannot be opened is reported through the return value, not by an exception.
    EXPECT_FALSE(r.write("/nonexistent-dir/x.json"));
}

// An error that quotes bad input (bytes that are not UTF-8) must not cost the whole report.
TEST(RunReport, WritesBytesThatAreNotUtf8AsReplacementCharacters) {
    RunReport r;
    r.addError("configuration: invalid JSON near 'caf\xe9\xff'");
    r.setFramesRun(1);
    const auto path =
        std::filesystem::temp_directory_path() / ("kr-report-bytes-" + std::to_string(::getpid()) + ".json");
    ASSERT_TRUE(r.write(path.string()));
    std::ifstream in(path);
    // With exceptions switched off, a parse failure yields a discarded value, so the file is
    // removed before the assertion can end the test.
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    std::filesystem::remove(path);
    ASSERT_FALSE(doc.is_discarded());
    // The bytes e9 and ff are each replaced by U+FFFD, which is ef bf bd in UTF-8.
    EXPECT_EQ(doc["errors"][0], "configuration: invalid JSON near 'caf\xef\xbf\xbd\xef\xbf\xbd'");
    EXPECT_EQ(doc["frames"], 1);
}

} // namespace
