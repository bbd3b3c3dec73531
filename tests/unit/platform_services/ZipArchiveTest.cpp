/*
 * Checks reading and unpacking of zip archives held in memory. The tests build real archives with
 * libzip in a temporary folder, load the bytes, open them through ZipArchive and compare entries,
 * results and the files found on disk. Extraction is tested for names that lead out of the target
 * folder, for a limit on the total bytes written, and for an archive whose headers give a wrong
 * size. Damaged input must come back as an error result.
 */
#include "platform/io/ZipArchive.hpp"
#include "tests/unit/platform_services/TempFolder.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Builds an archive with libzip itself, names exactly as given (libzip does not clean them).
std::vector<std::uint8_t> makeArchive(const std::filesystem::path& folder, const Entries& entries) {
    const auto path = folder / "made.zip";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    for (const auto& [name, data] : entries) {
        // A trailing slash marks a directory entry, which has no data, so the text paired with it
        // is ignored.
        if (!name.empty() && name.back() == '/') {
            EXPECT_GE(zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8), 0);
            continue;
        }
        // The last argument 0 leaves the buffer with the caller. libzip reads it only when
        // zip_close writes the archive, so entries must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        // After a successful add the archive owns the source. Because of the overwrite flag, a
        // repeated name replaces the earlier entry instead of failing.
        EXPECT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE), 0)
            << name;
    }
    // The file is written here, so it can be read back only after this call.
    EXPECT_EQ(zip_close(archive), 0);
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The archive must be gone before the tests list the temporary folder, or it would show up
    // among the extracted files.
    std::filesystem::remove(path);
    return bytes;
}

// A file that cannot be opened gives an empty string, not an error.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every regular file under a folder, relative, sorted.
std::vector<std::string> filesUnder(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    // The iterator throws if the folder does not exist, so callers list only folders that should
    // be there.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(std::filesystem::relative(entry.path(), folder).string());
        }
    }
    // Directory order is unspecified, so the names are sorted to compare with a fixed list.
    std::ranges::sort(files);
    return files;
}

TEST(ZipArchiveTest, GivesEachEntryNameAndBytes) {
    TempFolder temp;
    const auto bytes =
        makeArchive(temp.path(), {{"metadata/", ""}, {"metadata/a.png", "AAAA"}, {"b.txt", "hello"}});
    auto archive = ZipArchive::open(bytes);
    ASSERT_TRUE(archive) << archive.error();
    const auto& entries = archive.value().entries();
    ASSERT_EQ(entries.size(), 3U);
    EXPECT_EQ(entries[0].name, "metadata/");
    EXPECT_TRUE(entries[0].directory);
    EXPECT_EQ(entries[1].name, "metadata/a.png");
    EXPECT_EQ(entries[1].size, 4U);
    const auto content = archive.value().read(entries[2]);
    ASSERT_TRUE(content);
    EXPECT_EQ(std::string(content.value().begin(), content.value().end()), "hello");
    // The entry has five bytes, one more than the limit passed here, so the read has to fail.
    EXPECT_FALSE(archive.value().read(entries[2], 4).ok());
}

TEST(ZipArchiveTest, ExtractionWritesOnlyEntriesThatStayInsideTheFolder) {
    TempFolder temp;
    const auto out = temp.path() / "out";
    std::filesystem::create_directories(out);
    // Two names stay inside: good/one.png, and fine/../two.png, which resolves to two.png. In
    // a/../../b the second step up leaves the folder. The backslash name must be skipped even
    // where a backslash is an ordinary character in file names.
    const auto bytes = makeArchive(temp.path(), {{"good/one.png", "1"},
                                                 {"../evil", "E"},
                                                 {"/abs/path", "A"},
                                                 {"a/../../b", "B"},
                                                 {"..\\win", "W"},
                                                 {"fine/../two.png", "2"}});
    auto archive = ZipArchive::open(bytes);
    ASSERT_TRUE(archive) << archive.error();
    const auto result = archive.value().extractTo(out);
    EXPECT_TRUE(result.ok()) << result.error;
    // The result lists names as the archive spells them, while the files on disk are at the
    // resolved paths. Skipped entries do not make the extraction fail.
    EXPECT_EQ(result.written, (std::vector<std::string>{"good/one.png", "fine/../two.png"}));
    EXPECT_EQ(result.skipped, (std::vector<std::string>{"../evil", "/abs/path", "a/../../b", "..\\win"}));
    EXPECT_EQ(filesUnder(out), (std::vector<std::string>{"good/one.png", "two.png"}));
    EXPECT_EQ(slurp(out / "two.png"), "2");
    // Nothing escaped next to or above the folder.
    EXPECT_EQ(filesUnder(temp.path()), (std::vector<std::string>{"out/good/one.png", "out/two.png"}));
    EXPECT_FALSE(std::filesystem::exists("/abs/path"));
}

TEST(ZipArchiveTest, ExtractionStopsAtTheSizeLimitKeepingWhatCameBefore) {
    TempFolder temp;
    const auto out = temp.path() / "out";
    const std::string hundred(100, 'x');
    const auto bytes =
        makeArchive(temp.path(), {{"a", hundred}, {"b", hundred}, {"c", hundred}, {"d", hundred}});
    auto archive = ZipArchive::open(bytes);
    ASSERT_TRUE(archive);
    // After a and b 200 bytes are written; c would bring the total to 300, over the limit of 250,
    // so extraction ends there and d is not tried.
    const auto result = archive.value().extractTo(out, 250);
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find("limit of 250 bytes"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("entry c"), std::string::npos) << result.error;
    EXPECT_EQ(result.written, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(result.bytesWritten, 200U);
    EXPECT_EQ(filesUnder(out), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(slurp(out / "b"), hundred);

    // The limit is inclusive: four entries of 100 bytes fit into exactly 400.
    const auto exact = archive.value().extractTo(temp.path() / "exact", 400);
    EXPECT_TRUE(exact.ok()) << exact.error;
    EXPECT_EQ(exact.bytesWritten, 400U);
}

TEST(ZipArchiveTest, EntryLargerThanItDeclaresIsCaughtWhileWriting) {
    // Patch the declared (uncompressed) size of a stored entry down from 100 to 10 in both
    // headers: the bytes still come out, so only counting them stops the write.
    TempFolder temp;
    const std::string hundred(100, 'y');
    int error = 0;
    const auto path = temp.path() / "lie.zip";
    zip_t* made = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(made, nullptr);
    const auto index =
        zip_file_add(made, "big", zip_source_buffer(made, hundred.data(), hundred.size(), 0), 0);
    // Stored without compression, the entry's data does not depend on the uncompressed size that
    // is patched below.
    ASSERT_EQ(zip_set_file_compression(made, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0), 0);
    ASSERT_EQ(zip_close(made), 0);
    std::string raw = slurp(path);
    const auto patch = [&](std::size_t at) {
        // The size is stored with its low byte first and 100 fits into that byte, so changing one
        // byte is enough. The check confirms that the offset really hits the size field.
        ASSERT_EQ(static_cast<unsigned char>(raw[at]), 100);
        raw[at] = 10;
    };
    patch(22);                                   // local header: uncompressed size
    // The entry's data is nothing but the letter y, so the first match of this signature is the
    // central directory header.
    patch(raw.find(std::string("PK\1\2")) + 24); // central directory: uncompressed size
    auto archive = ZipArchive::open(std::vector<std::uint8_t>(raw.begin(), raw.end()));
    if (!archive) {
        GTEST_SKIP() << "this libzip refuses the inconsistent headers outright: " << archive.error();
    }
    ASSERT_EQ(archive.value().entries().at(0).size, 10U);
    // The declared 10 bytes would pass a limit of 50, but the real 100 do not, so the error can
    // only come from counting while writing.
    const auto result = archive.value().extractTo(temp.path() / "out", 50);
    EXPECT_NE(result.error.find("limit of 50 bytes"), std::string::npos) << result.error;
    EXPECT_TRUE(result.written.empty());
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "out" / "big"));
    // No half-written temporary either.
    EXPECT_TRUE(filesUnder(temp.path() / "out").empty());
}

TEST(ZipArchiveTest, DamagedArchivesAreErrors) {
    TempFolder temp;
    const auto good = makeArchive(temp.path(), {{"a.txt", "some text to compress"}});
    // Cutting ten bytes off the end damages the record that closes the archive and that a reader
    // needs to find the entries.
    const std::vector<std::uint8_t> truncated(good.begin(), good.end() - 10);
    for (const std::string& bad : std::vector<std::string>{"", "PK", "not a zip at all"}) {
        EXPECT_FALSE(ZipArchive::open(std::vector<std::uint8_t>(bad.begin(), bad.end())).ok());
    }
    EXPECT_FALSE(ZipArchive::open(truncated).ok());
}

} // namespace
} // namespace platform
