/*
 * Checks that unpacking an archive is all or nothing and never leaves the target folder. Archives
 * are built with libzip, or from broken bytes, and unpacked over a folder that already holds a
 * picture; the tests then compare the files, the outcome and the log. Single entries with a bad
 * name or type are skipped while the rest is unpacked, whereas a broken archive or one over the
 * limits leaves the old picture as it was. The hostile cases run in one loop over the same folder,
 * so each round first puts back the state it relies on.
 */
#include "framework/controllers/Zip.hpp"

#include "framework/Core.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "tests/unit/platform_services/TempFolder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace halcyon {
namespace {

namespace fs = std::filesystem;

// For a symbolic link, data holds the target of the link, which is how zip archives store links
// made on Unix.
struct Entry {
    std::string name;
    std::string data;
    bool symlink = false;
};

// Writes an archive with libzip, the names exactly as given (libzip does not clean them).
void writeArchive(const fs::path& path, const std::vector<Entry>& entries) {
    int error = 0;
    // ZIP_TRUNCATE drops what an existing archive holds. Without it the hostile cases, which reuse
    // one file name, would add to the entries of the case before.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // A failed ASSERT leaves only this function; the calling test records the failure but carries
    // on.
    ASSERT_NE(archive, nullptr);
    for (const auto& entry : entries) {
        // The last argument, 0, leaves the buffer with the caller. libzip reads it only in
        // zip_close, so the entries must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << entry.name;
        if (entry.symlink) {
            // Zip keeps the Unix mode in the upper 16 bits of the external attributes. S_IFLNK |
            // 0777 is 0xA1FF, so the value stored is 0xA1FF0000; without it the entry would be a
            // plain file containing a path.
            const zip_uint32_t mode = S_IFLNK | 0777U;
            ASSERT_EQ(zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                                       ZIP_OPSYS_UNIX, mode << 16U),
                      0);
        }
    }
    // The archive is written here and not by the calls above, so write errors show up only now.
    ASSERT_EQ(zip_close(archive), 0);
}

// A file that is missing gives an empty string, the same as an empty file. Binary mode keeps the
// bytes of archives unchanged.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Every path under a folder (files, folders and links), relative, sorted.
std::vector<std::string> everythingUnder(const fs::path& folder) {
    std::vector<std::string> paths;
    // Throws when the folder does not exist, which is one reason why SetUp creates the outside
    // folder.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        paths.push_back(fs::relative(entry.path(), folder).string());
    }
    std::ranges::sort(paths);
    return paths;
}

class ZipTest : public ::testing::Test {
protected:
    void SetUp() override {
        SingletonRegistry::instance().resetAll();
        Core::getInstance().setLogSink([this](const std::string& line) { log.push_back(line); });
        Core::getInstance().setDebugLevel(Core::DEBUG_LEVEL_LOG_ONLY);
        folder = temp.path() / "writable" / "assets";
        // A sibling of "writable", two levels above the assets folder, so
        // "../../outside/climb.png" would land exactly in it. It exists beforehand, so an escaping
        // write would not fail merely for want of a folder.
        outside = temp.path() / "outside";
        fs::create_directories(folder);
        fs::create_directories(outside);
        // A picture an earlier archive brought: a failed unpack must keep it.
        put(folder / "album0001.png", "OLD");
    }
    void TearDown() override { SingletonRegistry::instance().resetAll(); }

    TempFolder temp;
    fs::path folder;
    fs::path outside;
    std::vector<std::string> log;
};

// When unpacks is false the whole archive is refused, and no single names are reported as skipped.
// Otherwise skipped lists the refused names in archive order, since it is compared as a whole.
struct HostileCase {
    const char* label;
    // Entries; "@OUT@" in a name or a link's target stands for the outside folder.
    std::vector<Entry> entries;
    bool unpacks;                     // the safe entries are moved into place
    std::vector<std::string> skipped; // names refused, "@OUT@" replaced
};

std::string withOutside(std::string text, const fs::path& outside) {
    const std::string mark = "@OUT@";
    // Searches from the start after every replacement, so it ends only because the folder's path
    // does not itself contain the mark.
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
        text.replace(at, mark.size(), outside.string());
    }
    return text;
}

TEST_F(ZipTest, HostileArchivesWriteNothingOutsideTheFolderAndKeepThePicturesInPlace) {
    // 3 MiB of zeros against a limit of 1 MiB. They compress to a few kilobytes, so only a limit
    // on the unpacked bytes catches them, not one on the size of the archive.
    const std::string zeros(3 * 1024 * 1024, '\0');
    std::vector<Entry> many;
    for (int i = 0; i < 40; ++i) {
        many.push_back({"f" + std::to_string(i) + ".png", "x"});
    }
    // In the link case only "link" is refused. The entry below it is not skipped, because without
    // the link its path is an ordinary folder inside the target. In the last case 40 entries
    // exceed the limit of 32.
    const std::vector<HostileCase> cases = {
        {"climbing out with ../",
         {{"album0001.png", "NEW"}, {"../../outside/climb.png", "EVIL"}, {"a/../../up.png", "EVIL"}},
         true,
         {"../../outside/climb.png", "a/../../up.png"}},
        {"absolute names",
         {{"album0001.png", "NEW"}, {"@OUT@/absolute.png", "EVIL"}, {"C:\\evil.png", "EVIL"}},
         true,
         {"@OUT@/absolute.png", "C:\\evil.png"}},
        {"a symbolic link and a file written through it",
         {{"link", "@OUT@", true}, {"link/through.png", "EVIL"}, {"album0001.png", "NEW"}},
         true,
         {"link"}},
        {"a bomb beyond the size limit, after a good picture",
         {{"album0001.png", "NEW"}, {"bomb.png", zeros}},
         false,
         {}},
        {"more entries than the limit", many, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A copy, because the cases are const and the mark can be replaced only now that the
        // outside folder is known.
        std::vector<Entry> entries = c.entries;
        for (auto& entry : entries) {
            entry.name = withOutside(entry.name, outside);
            entry.data = withOutside(entry.data, outside);
        }
        writeArchive(folder / "metadata.zip", entries);
        // The round before may have left "NEW" here, which would hide a failed unpack.
        put(folder / "album0001.png", "OLD");
        const auto outcome =
            Zip::uncompressNow(folder, "metadata.zip", Zip::Limits{.totalBytes = 1024 * 1024, .entries = 32});

        EXPECT_TRUE(everythingUnder(outside).empty()) << "written outside the folder";
        EXPECT_FALSE(fs::exists(temp.path() / "up.png"));
        EXPECT_FALSE(fs::is_symlink(folder / "link")) << "a link was made";
        EXPECT_EQ(outcome.ok(), c.unpacks) << outcome.error;
        // The bomb comes after the good picture, so finding "OLD" shows that nothing is moved into
        // place until the entire archive has been read.
        EXPECT_EQ(slurp(folder / "album0001.png"), c.unpacks ? "NEW" : "OLD");
        std::vector<std::string> skipped;
        for (const auto& name : c.skipped) {
            skipped.push_back(withOutside(name, outside));
        }
        EXPECT_EQ(outcome.skipped, skipped);
        for (const auto& name : skipped) {
            EXPECT_TRUE(std::ranges::any_of(
                log, [&](const std::string& line) { return line.find(name) != std::string::npos; }))
                << "no log line for " << name;
        }
        // Nothing of the temporary folder is left behind.
        for (const auto& path : everythingUnder(folder)) {
            EXPECT_EQ(path.find(".unpack"), std::string::npos) << path;
        }
        // Without this, a name logged in an earlier case could satisfy the check of a later one.
        log.clear();
    }
}

TEST_F(ZipTest, TruncatedOrMissingArchiveChangesNothing) {
    writeArchive(temp.path() / "whole.zip", {{"album0001.png", "NEW"}, {"album0002.png", "NEW2"}});
    // The bytes of a good archive, from which the damaged ones are cut. The end record takes 22
    // bytes when the archive has no comment, so losing 10 leaves it incomplete although all the
    // file data is there.
    const std::string whole = slurp(temp.path() / "whole.zip");
    struct Case {
        const char* label;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"cut in half", whole.substr(0, whole.size() / 2)},
        {"end record cut", whole.substr(0, whole.size() - 10)},
        {"empty", ""},
        {"not an archive", "<html>Not found</html>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        put(folder / "metadata.zip", c.bytes);
        const auto outcome = Zip::uncompressNow(folder, "metadata.zip", {});
        EXPECT_FALSE(outcome.ok());
        EXPECT_EQ(slurp(folder / "album0001.png"), "OLD");
        // This name occurs only in the archive, so its absence shows that no part of it was
        // unpacked, even where the first entries could still be read.
        EXPECT_FALSE(fs::exists(folder / "album0002.png"));
    }
    fs::remove(folder / "metadata.zip");
    EXPECT_FALSE(Zip::uncompressNow(folder, "metadata.zip", {}).ok());
    EXPECT_FALSE(Zip::uncompressNow(folder, "../whole.zip", {}).ok()) << "archive name outside the folder";
}

TEST_F(ZipTest, UnpacksIntoTheFolderInArchiveOrderAndThenCompletes) {
    writeArchive(folder / "metadata.zip",
                 {{"album0001.png", "NEW"}, {"album00010.png", "TEN"}, {"more/promoIcon.png", "P"}});
    // A file of the archive replaces a folder of the same name left by an older archive.
    fs::create_directories(folder / "album00010.png");
    bool completed = false;
    // The check inside the callback proves that the files are in place before completion is
    // announced. As completed is tested right after the call, without running a frame or timer,
    // the callback must have run before uncompress returned.
    Zip::uncompress(folder, "metadata.zip", [&] {
        completed = true;
        EXPECT_EQ(slurp(folder / "album00010.png"), "TEN");
    });
    EXPECT_TRUE(completed);
    EXPECT_EQ(slurp(folder / "album0001.png"), "NEW");
    EXPECT_EQ(slurp(folder / "more" / "promoIcon.png"), "P");
    // Compared with the whole log, so the order must be that of the archive and no other line may
    // appear.
    const std::vector<std::string> expected = {
        "[HALCYON] [::Zip] Uncompressed: " + (folder / "album0001.png").string(),
        "[HALCYON] [::Zip] Uncompressed: " + (folder / "album00010.png").string(),
        "[HALCYON] [::Zip] Uncompressed: " + (folder / "more" / "promoIcon.png").string(),
    };
    EXPECT_EQ(log, expected);
}

TEST_F(ZipTest, FailedUnpackStillCompletesSoTheStartGoesOn) {
    put(folder / "metadata.zip", "garbage");
    bool completed = false;
    // The callback is given no result, so a caller that needs to know whether the unpack worked
    // has to find out in another way.
    Zip::uncompress(folder, "metadata.zip", [&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_EQ(slurp(folder / "album0001.png"), "OLD");
}

} // namespace
} // namespace halcyon
