/*
 * Runs the operator's commands in-process through ServerCommands, against a SQLite file in a
 * temporary directory, and checks exit code, printed text and what the database then holds. run()
 * adds the data directory and the shipped catalogue to each command line, so that the commands and
 * the handle opened by storage() meet in the same file. catalogue() derives candidates from the
 * shipped catalogue, changing the version and whatever fields a test picks. State builds up on
 * disk within a test, so the order of runs matters: a version accepted once makes the same or a
 * lower number fail afterwards.
 */
#include "app/keyrush-server/SqliteStorage.hpp"
#include "game/appdata/ConfigChecker.hpp"
#include "platform/io/ZipArchive.hpp"
#include "tests/server/ServerTestSupport.hpp"

#include <fstream>
#include <map>
#include <sstream>

namespace keyrush::server::testing {
namespace {

using Json = nlohmann::ordered_json;

// Binary mode leaves line ends untouched, which the byte-for-byte comparisons need. A file that
// can't be opened gives an empty string, not an error.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
// The stream is a temporary, so the file is flushed and closed when the statement ends and a
// command run right afterwards sees the whole content.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
// The eight-byte PNG signature with a tag behind it: no decodable picture, yet publish accepts it.
// Different tags let the archive test tell whether the bytes of two entries were swapped.
std::string png(const std::string& tag) {
    return std::string("\x89PNG\r\n\x1a\n", 8) + tag;
}

// The operator's commands, run as the command line runs them, on the data directory of a test.
class CommandsTest : public ::testing::Test {
protected:
    // What one command left behind. The tests expect code 0 for success, 1 for a refused publish
    // and 2 for a malformed grant command line.
    struct Run {
        int code;
        std::string out;
        std::string err;
    };
    // args is a copy, so the caller's list stays as it was. The shared options go at the end to
    // keep the command name first: {"gifts"} becomes gifts --data-dir ... --shipped-config ... .
    // Fresh streams per call keep the output of two runs apart.
    Run run(std::vector<std::string> args) {
        args.push_back("--data-dir");
        args.push_back((dir_.path() / "data").string());
        args.push_back("--shipped-config");
        args.push_back(shippedPath_);
        std::ostringstream out;
        std::ostringstream err;
        const int code = ServerCommands(out, err).run(args);
        return {code, out.str(), err.str()};
    }
    // Opens the commands' own database anew on each call, so a check reads what reached the file
    // and not something remembered from an earlier handle.
    std::unique_ptr<Storage> storage() const {
        return std::make_unique<SqliteStorage>(dir_.path() / "data" / "keyrush-server.sqlite", 1);
    }
    // The shipped catalogue with a new version and whatever changes asks.
    std::filesystem::path catalogue(int version, const std::function<void(Json&)>& change = {}) {
        // ordered_json keeps the keys in file order, so the derived catalogue differs from the
        // shipped one just where it was changed.
        Json document = Json::parse(readFile(shippedPath_));
        document["settings"]["versionNumber"] = version;
        // The default argument is an empty std::function, and calling that would throw.
        if (change) {
            change(document);
        }
        // The counter gives each catalogue its own file (config-1.json, config-2.json), so a path
        // handed out earlier still has its content when a test reads it again after publishing.
        const auto path = dir_.path() / ("config-" + std::to_string(++files_) + ".json");
        writeFile(path, document.dump(4) + "\n");
        return path;
    }

    TempDir dir_;
    std::string shippedPath_ = std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json";
    int files_ = 0;
};

TEST_F(CommandsTest, PublishRefusesABrokenCatalogueListingEveryProblem) {
    const auto broken = catalogue(5, [](Json& document) {
        // songs is an object keyed by song, so begin().value() is the first song itself; the
        // reference edits it in place.
        auto& song = document["songs"].begin().value();
        song["baseLength"] = 12;
        song["albumId"] = 99;
        document["settings"].erase("startSong");
    });
    const auto expected = ConfigChecker::checkText(readFile(broken));
    // The expected problems come from the checker itself, so the test doesn't depend on their
    // wording. At least three are required, one for each fault put in above, or the loop below
    // could pass with little to look for.
    ASSERT_GE(expected.size(), 3u);
    const Run result = run({"publish", "--config", broken.string()});
    EXPECT_EQ(result.code, 1);
    for (const ConfigProblem& problem : expected) {
        EXPECT_NE(result.err.find(problem.toString()), std::string::npos) << problem.toString() << "\n"
                                                                          << result.err;
    }
    EXPECT_FALSE(storage()->latestPublication());

    // This file was never written. It ends with 1 like a broken catalogue, not with the 2 of a bad
    // command line.
    const Run notJson = run({"publish", "--config", (dir_.path() / "missing.json").string()});
    EXPECT_EQ(notJson.code, 1);
}

TEST_F(CommandsTest, PublishTakesOnlyGreaterVersionsAndStoresTheFileAsItIs) {
    // Nothing is published yet, so the shipped catalogue sets the floor, and version 1 does not
    // exceed it.
    const Run sameAsShipped = run({"publish", "--config", catalogue(1).string()});
    EXPECT_EQ(sameAsShipped.code, 1);
    EXPECT_NE(sameAsShipped.err.find("not greater"), std::string::npos) << sameAsShipped.err;

    const auto second = catalogue(2);
    const Run published = run({"publish", "--config", second.string()});
    ASSERT_EQ(published.code, 0) << published.err;
    // Compares text, not parsed JSON, so a publish that reformatted the file would fail here.
    EXPECT_EQ(storage()->latestPublication()->configText, readFile(second));
    EXPECT_FALSE(storage()->latestArchive()) << "no pictures, no archive";

    // Covers both the equal number and a lower one, now measured against the published 2.
    for (const int version : {2, 1}) {
        const Run older = run({"publish", "--config", catalogue(version).string()});
        EXPECT_EQ(older.code, 1) << version;
    }
    EXPECT_EQ(storage()->latestPublication()->versionNumber, 2);
}

TEST_F(CommandsTest, PublishWithPicturesBuildsTheArchiveAndRaisesItsVersion) {
    const auto pictures = dir_.path() / "pictures";
    std::filesystem::create_directories(pictures);
    // The shipped catalogue has at least three albums; album 2 gets no new picture this time.
    const std::map<std::string, std::string> files{
        {"album0001.png", png("first")}, {"album0003.png", png("third")}, {"promoIcon.png", png("promo")}};
    for (const auto& [name, bytes] : files) {
        writeFile(pictures / name, bytes);
    }
    const Run published =
        run({"publish", "--config", catalogue(2).string(), "--pictures", pictures.string()});
    ASSERT_EQ(published.code, 0) << published.err;

    const auto archive = storage()->latestArchive();
    ASSERT_TRUE(archive);
    // The stored archive is a string, while the zip reader takes a vector of bytes, hence the
    // copy.
    auto zip = platform::ZipArchive::open(std::vector<std::uint8_t>(archive->begin(), archive->end()));
    ASSERT_TRUE(zip) << zip.error();
    std::map<std::string, std::string> entries;
    for (const auto& entry : zip.value().entries()) {
        const auto bytes = zip.value().read(entry);
        ASSERT_TRUE(bytes);
        entries[entry.name] = std::string(bytes.value().begin(), bytes.value().end());
    }
    // Comparing whole maps checks names, bytes and number of entries at once; a folder prefix in a
    // name or an extra entry would show as a difference.
    EXPECT_EQ(entries, files) << "exactly the pictures, at the archive's root";

    // With pictures, publish changes metadataVersionNumber in the catalogue it stores, here from 1
    // to 2, so the stored text is no longer the given file and has to pass the checker again.
    const auto served = Json::parse(storage()->latestPublication()->configText);
    EXPECT_EQ(served["settings"]["metadataVersionNumber"], 2) << "above the shipped archive's 1";
    EXPECT_TRUE(ConfigChecker::checkText(storage()->latestPublication()->configText).empty());

    // The same pictures once more still raise the number, from 2 to 3: it counts publications with
    // pictures, not changed content.
    const Run next = run({"publish", "--config", catalogue(3).string(), "--pictures", pictures.string()});
    ASSERT_EQ(next.code, 0) << next.err;
    EXPECT_EQ(Json::parse(storage()->latestPublication()->configText)["settings"]["metadataVersionNumber"],
              3);
}

TEST_F(CommandsTest, PublishRefusesPicturesThatAreNotTheCataloguesOwn) {
    struct Case {
        const char* label;
        std::string name;
        std::string bytes;
    };
    // The first album number past the end is the count plus one: 7 albums would give
    // album0008.png. The three fixed zeros fit as long as that number has one digit.
    const auto albums = Json::parse(readFile(shippedPath_))["settings"]["albums"].size();
    const std::vector<Case> cases = {
        {"album beyond the catalogue's albums", "album000" + std::to_string(albums + 1) + ".png", png("x")},
        {"album named without the zeros", "album1.png", png("x")},
        {"picture that is not a PNG", "album0001.png", "GIF89a"},
    };
    // The version rises with each case, so it can't be the reason for a refusal. It also names the
    // folders, pictures-2 to pictures-4, which keeps one case's bad picture out of the next.
    int version = 2;
    for (const Case& c : cases) {
        const auto pictures = dir_.path() / ("pictures-" + std::to_string(version));
        std::filesystem::create_directories(pictures);
        // A valid picture lies beside the bad one, so the case shows that a single bad file
        // refuses the whole publish.
        writeFile(pictures / "promoIcon.png", png("promo"));
        writeFile(pictures / c.name, c.bytes);
        const Run result =
            run({"publish", "--config", catalogue(version++).string(), "--pictures", pictures.string()});
        EXPECT_EQ(result.code, 1) << c.label;
        EXPECT_NE(result.err.find(c.name), std::string::npos) << c.label << ": " << result.err;
    }
    EXPECT_FALSE(storage()->latestPublication());
}

TEST_F(CommandsTest, GrantGivesEachDeviceIncreasingIdsAndGiftsListsThem) {
    // Ids count per device: 7654321 gets 1, 2 and 3, although 1000001 receives its own 1 in
    // between. The expected fragments rely on the printed keys being in alphabetical order without
    // spaces.
    const std::vector<std::pair<std::vector<std::string>, std::string>> grants = {
        {{"grant", "--device", "7654321", "--coins", "250"}, R"("coins":250,"device":"7654321","id":1)"},
        {{"grant", "--device", "7654321", "--notes", "40", "--unlock-star-songs"}, R"("id":2,"notes":40)"},
        {{"grant", "--device", "1000001", "--unlock-all-songs", "--unlock-song-player"}, R"("id":1)"},
        {{"grant", "--device", "7654321", "--unlock-video-songs", "--unlock-bonus-songs"}, R"("id":3)"},
    };
    for (const auto& [args, expected] : grants) {
        const Run result = run(args);
        ASSERT_EQ(result.code, 0) << result.err;
        EXPECT_NE(result.out.find(expected), std::string::npos) << result.out;
    }
    // Too few digits, a letter among the digits, no device, a negative amount and an unknown
    // option: each is a usage error.
    for (const auto& bad :
         std::vector<std::vector<std::string>>{{"grant", "--device", "12345"},
                                               {"grant", "--device", "123456a"},
                                               {"grant"},
                                               {"grant", "--device", "1234567", "--coins", "-5"},
                                               {"grant", "--device", "1234567", "--gems", "5"}}) {
        EXPECT_EQ(run(bad).code, 2) << bad.back();
    }
    const Run listed = run({"gifts"});
    ASSERT_EQ(listed.code, 0);
    std::vector<Json> lines;
    std::istringstream in(listed.out);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(Json::parse(line));
    }
    // Four lines for four good grants also shows that none of the bad command lines left a gift
    // behind.
    ASSERT_EQ(lines.size(), 4u) << listed.out;
    // The listing is ordered by device and then by id, so index 0 is the gift of 1000001 and
    // indexes 1 to 3 are ids 1 to 3 of 7654321.
    EXPECT_EQ(lines[0]["device"], "1000001");
    EXPECT_EQ(lines[0]["unlockSongPlayer"], true);
    EXPECT_EQ(lines[3]["device"], "7654321");
    EXPECT_EQ(lines[3]["id"], 3);
    EXPECT_EQ(lines[3]["unlockBonusSongs"], true);
    EXPECT_EQ(lines[2]["unlockStarSongs"], true);
}

TEST_F(CommandsTest, ShippedCatalogueIsAcceptedWithItsBackupAddress) {
    const std::string shipped = readFile(shippedPath_);
    EXPECT_TRUE(ConfigChecker::checkText(shipped).empty());
    const auto document = Json::parse(shipped);
    // rfind with position 0 can match just at the start, so a result of 0 means the value begins
    // with the prefix. at() throws if the key is missing.
    for (const char* key : {"remoteUrl", "metadataUrl", "dateEndpointUrl", "giftsUrl", "backendBaseUrl"}) {
        EXPECT_EQ(document.at(key).get<std::string>().rfind("http://127.0.0.1:8642/", 0), 0u) << key;
    }
    // A number, an empty text and an object. Each starts from a fresh copy, so exactly one problem
    // is due per value, and it must name this key.
    for (const Json& wrong : {Json(5), Json(""), Json::object()}) {
        Json changed = document;
        changed["backendBaseUrl"] = wrong;
        const auto problems = ConfigChecker::checkDocument(changed);
        ASSERT_EQ(problems.size(), 1u) << wrong.dump();
        EXPECT_EQ(problems[0].key, "backendBaseUrl");
    }
}

} // namespace
} // namespace keyrush::server::testing
