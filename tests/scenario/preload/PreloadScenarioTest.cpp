// The program's start-up on the title screen against servers of the test's own on free loopback
// ports: one that never answers, one that answers what the test says, and the reference server
// with a catalogue a maintainer has published.
#include "platform/display/ImageFile.hpp"
#include "platform/store/LocalStore.hpp"
#include "tests/support/ProgramRun.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <regex>
#include <thread>

// Runs the real game without a window and judges its start-up from outside, by the exit code, the
// log, the JSON report, the files in its data folder and screenshot pixels. The server helpers
// take a free port in their constructors, so base() can go straight to runGame, and their
// destructors end them with the scope. What one start leaves for the next lives in the data
// folder, so a test about a second start passes the same folder twice. The environment declared
// here is handed to the spawned reference server.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using program_run::readJson;
using program_run::run;

const program_run::ScratchFolder scratch("kr-preload");

// A file that cannot be opened gives an empty string and no error. ReferenceServer leans on this
// while it polls a log that may hold nothing yet.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Parsed afresh on each call, so a test can alter its copy freely. The ordered type keeps the keys
// in file order when the document is dumped again.
nlohmann::ordered_json shippedCatalogue() {
    return nlohmann::ordered_json::parse(slurp(fs::path(KEYRUSH_SOURCE_DIR) / "assets" / "config.json"));
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The game from the source tree with every service at a base of the test's, the preload's log on.
const program_run::HeadlessGame runGame{.options = "--switch SHOULD_DUMP_PRELOAD_DATA=true"};

// A loopback port that takes connections into its backlog and never answers them.
class SilentPort {
public:
    // The port field stays zero from the initialiser, so bind lets the system pick a free port,
    // and getsockname reads it back. Because the socket listens, the system completes a client's
    // connection without an accept. The client therefore waits for an answer instead of being
    // refused.
    SilentPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 16);
        // Goes in as the size of the buffer and comes back as the size of the address written, so
        // it must be set before the call.
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentPort() { ::close(fd_); }
    // A copy would close the same descriptor a second time, by then perhaps another file's.
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    [[nodiscard]] std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Answers /config.json with what the test sets and counts what is asked.
class CatalogueServer {
public:
    // The handlers are registered before the server listens, and the port is bound before the
    // thread starts, so base() is valid once the constructor returns. The closing loop waits up to
    // about 2 s for the server to run, so that neither the first request nor an early stop() comes
    // before it is listening.
    CatalogueServer() {
        server_.Get("/config.json", [this](const httplib::Request&, httplib::Response& res) {
            // Counted before the delay, so a request the game gives up on still shows in the
            // count.
            ++configRequests;
            // The wait comes before the lock is taken. The other way round, a slow answer would
            // block answer() for the whole delay.
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
            const std::lock_guard lock(mutex_);
            res.status = status_;
            res.set_content(body_, "application/json");
        });
        server_.Get("/metadata.zip", [this](const httplib::Request&, httplib::Response& res) {
            ++archiveRequests;
            res.status = 404;
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        // listen_after_bind returns only once the server is stopped, so it needs a thread of its
        // own.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 2000 && !server_.is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The stop must come first: it makes the listening call return, and only then can the join
    // finish. Destroying a thread that is still joinable would end the whole test program.
    ~CatalogueServer() {
        server_.stop();
        thread_.join();
    }
    // The handlers and the thread hold this object's address, so it must stay where it was built.
    // Deleting the copies rules out implicit moves as well.
    CatalogueServer(const CatalogueServer&) = delete;
    CatalogueServer& operator=(const CatalogueServer&) = delete;

    // The body and the status change under one lock, so a handler on a server thread cannot send
    // the new body with the old status.
    void answer(std::string body, int status = 200) {
        const std::lock_guard lock(mutex_);
        body_ = std::move(body);
        status_ = status;
    }
    [[nodiscard]] std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Raised on the server's threads and read by the test, hence atomic.
    std::atomic<int> configRequests{0};
    std::atomic<int> archiveRequests{0};
    std::atomic<int> delayMs{0}; // before each catalogue answer

private:
    httplib::Server server_;
    std::mutex mutex_;
    std::string body_;
    int status_ = 200;
    int port_ = 0;
    std::thread thread_;
};

// The reference server as a process of this test, serving its data folder on a free port.
class ReferenceServer {
public:
    // The data folder must already exist, since the child's log is opened inside it. The child is
    // asked for port 0, so its real address is known only from its log, which is polled until the
    // address appears. If it never does, base() stays empty, and the test has to check that before
    // using it.
    explicit ReferenceServer(const fs::path& dataDir) {
        const fs::path log = dataDir / "serve.log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptor 2 is the child's error output, which carries the line with the address.
        // Truncating drops an address left by an earlier run, which the polling would otherwise
        // match.
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string binary = KEYRUSH_SERVER;
        const std::string data = dataDir.string();
        const std::string shipped = (fs::path(KEYRUSH_SOURCE_DIR) / "assets" / "config.json").string();
        std::vector<std::string> args = {binary,
                                         "serve",
                                         "--port",
                                         "0",
                                         "--data-dir",
                                         data,
                                         "--shipped-config",
                                         shipped,
                                         "--log",
                                         (dataDir / "requests.log").string()};
        // Holds pointers into the strings of `args`, so `args` must stay alive and unchanged until
        // the spawn call is over.
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        // The spawn call finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The slash after the port is required but not captured. A half-written line ending in
        // ":40" does not match yet, so a port number cut short is never taken.
        const std::regex serving("serving on (http://127\\.0\\.0\\.1:[0-9]+)/");
        for (int i = 0; i < 400 && base_.empty(); ++i) { // at most 10 s
            std::smatch match;
            const std::string text = slurp(log);
            if (std::regex_search(text, match, serving)) {
                // Copied out here because the match only points into `text`, which ends with this
                // round of the loop.
                base_ = match[1];
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    ~ReferenceServer() {
        // With no child the id is still -1, and kill with -1 would signal every process this user
        // may signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            // Waiting collects the ended child, so no zombie is left and the server is gone before
            // the test moves on.
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    ReferenceServer(const ReferenceServer&) = delete;
    ReferenceServer& operator=(const ReferenceServer&) = delete;
    [[nodiscard]] const std::string& base() const { return base_; }

private:
    pid_t pid_ = -1;
    std::string base_;
};

// The title's play button at 768 by 1024.
const std::string kPlayTap = " 384 600\n";

// The connection succeeds but brings no reply, so only the game's own timer can end the wait. The
// 700 frames leave room for the 420 of the timer and for the step on to the piano.
TEST(PreloadScenario, NoAnswerWaitsSevenSecondsOnConnectingThenBuildsOnceFromTheShippedCopy) {
    const SilentPort silent;
    const auto data = scratch("silent-data");
    const auto report = scratch("silent.json");
    const auto shot = scratch("silent-connecting.png");
    const auto o =
        runGame(silent.base(),
                "--frames 700 --screenshot 400:" + shot.string() + " --report " + report.string(), data);
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto doc = readJson(report);
    ASSERT_TRUE(doc.is_object()) << o.output;
    ASSERT_EQ(doc["remoteRequests"].size(), 1U) << doc.dump();
    ASSERT_EQ(doc["modelBuilds"].size(), 1U) << doc.dump();
    const int asked = doc["remoteRequests"][0]["frame"];
    const int built = doc["modelBuilds"][0]["frame"];
    // Together with the local source below, this shows that the timer caused the build and that no
    // answer did.
    EXPECT_TRUE(doc["modelBuilds"][0]["timeoutExpired"].get<bool>());
    EXPECT_EQ(doc["modelBuilds"][0]["source"], "local");
    // 7 s at 60 frames a second, give or take the frame the timer falls in.
    EXPECT_GE(built - asked, 419);
    EXPECT_LE(built - asked, 421);
    EXPECT_EQ(count(o.output, "Data object crawled successfully!"), 1) << o.output;
    // If the error line is missing, find gives npos, the largest value, so the comparison with the
    // timeout's position fails as well.
    const auto failed = o.output.find("[PreloadScreen] Failed to load remote data");
    const auto timeout = o.output.find("[PreloadScreen] Timeout!");
    ASSERT_NE(timeout, std::string::npos) << o.output;
    EXPECT_LT(failed, timeout) << "the error path runs, then the timeout is logged";
    EXPECT_NE(o.output.find("External ZIP is up to date!"), std::string::npos);
    EXPECT_FALSE(doc.contains("archiveDownloads"));
    EXPECT_FALSE(doc["pianoShown"].empty()) << "the start goes on to the piano";
    EXPECT_FALSE(fs::exists(data / "assets" / "config.json"));
    // Half-way through the wait the label's dark letters stand under the logo.
    const auto image = platform::ImageFile::load(shot);
    ASSERT_TRUE(image);
    int ink = 0;
    for (int y = 700; y < 740; ++y) {
        for (int x = 150; x < 620; ++x) {
            // Four bytes a pixel, row after row: at a width of 768, x 150 and y 700 give (700 *
            // 768 + 150) * 4 = 2151000.
            const auto i = (static_cast<std::size_t>(y) * image->width + x) * 4;
            // A sum below 330 means a channel average below 110. A grey of 100 counts as ink
            // (300), a grey of 120 does not (360).
            ink += image->rgba[i] + image->rgba[i + 1] + image->rgba[i + 2] < 330 ? 1 : 0;
        }
    }
    // The searched area has 470 * 40 = 18800 pixels, so fewer than 2 in 100 have to be dark.
    EXPECT_GT(ink, 300) << "no label text while connecting";
}

TEST(PreloadScenario, ANewerCatalogueArrivingAfterTheTimeoutChangesNothing) {
    CatalogueServer server;
    auto newer = shippedCatalogue();
    // Above the shipped version 1, so being late is the only reason left for the game to ignore
    // this catalogue.
    newer["settings"]["versionNumber"] = 4;
    newer["settings"]["metadataVersionNumber"] = 9;
    server.answer(newer.dump());
    // Headless runs wait up to 3 s of real time for a request, then the 7 s timer runs on the
    // virtual clock: at this size its 420 frames take far less than the rest of the 9 s.
    server.delayMs = 9000;
    const auto data = scratch("late-data");
    const auto report = scratch("late.json");
    const auto o = runGame(server.base(), "--size 192x256 --frames 1500 --report " + report.string(), data);
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto doc = readJson(report);
    ASSERT_TRUE(doc.is_object()) << o.output;
    ASSERT_EQ(doc["modelBuilds"].size(), 1U) << doc.dump();
    EXPECT_TRUE(doc["modelBuilds"][0]["timeoutExpired"].get<bool>());
    EXPECT_EQ(doc["modelBuilds"][0]["source"], "local");
    EXPECT_EQ(o.output.find("Remote data succesfully loaded!"), std::string::npos)
        << "the request was cancelled";
    EXPECT_FALSE(fs::exists(data / "assets" / "config.json"));
    // The late catalogue announces archive version 9, so a request here would mean that it had
    // been taken up after all.
    EXPECT_EQ(server.archiveRequests, 0);
}

TEST(PreloadScenario, AnswersThatDoNotReplaceTheCatalogue) {
    auto same = shippedCatalogue();
    // Version 0 lies below the shipped 1 while the archive number lies far above. This shows that
    // the archive number alone does not start a download.
    auto older = shippedCatalogue();
    older["settings"]["versionNumber"] = 0;
    older["settings"]["metadataVersionNumber"] = 99;
    // The key is renamed and not just removed: the document stays a well-formed object with its
    // songs and lacks only what the game looks up.
    auto noSettings = shippedCatalogue();
    noSettings.erase("settings");
    noSettings["settings_"] = nlohmann::ordered_json::object();
    auto broken = shippedCatalogue();
    // Version 5 would win the comparison of versions, so the refusal has to come from reading the
    // contents. The start song is normally a name, and a number in its place has the wrong type.
    broken["settings"]["versionNumber"] = 5;
    broken["settings"]["metadataVersionNumber"] = 99;
    broken["settings"]["startSong"] = 42; // newer, but not a catalogue the game can build from
    struct Case {
        const char* label;
        std::string body;
        int status;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"an equal version", same.dump(), 200, "Initializing with local data!"},
        {"an older version announcing an archive", older.dump(), 200, "Initializing with local data!"},
        {"a document without settings", noSettings.dump(), 200,
         "Invalid remote data! Initializing with local data..."},
        {"not JSON", "<html><body>Gateway</body></html>", 200,
         "Invalid remote data! Initializing with local data..."},
        {"JSON that is not an object", "[1, 2, 3]", 200,
         "Invalid remote data! Initializing with local data..."},
        {"a newer version the game cannot read", broken.dump(), 200,
         "Invalid remote data! Initializing with local data..."},
        {"a server error", "oops", 500,
         "Failed to load remote data, initializing with fallback on local data!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new server for each case starts its counters at zero, so the exact counts below belong
        // to this case alone.
        CatalogueServer server;
        server.answer(c.body, c.status);
        const auto data = scratch("answer-data");
        const auto report = scratch("answer.json");
        // 260 frames end before the 420 of the connection timer could pass, so the build seen in
        // the report was set off by the answer and not by a timeout.
        const auto o = runGame(server.base(), "--frames 260 --report " + report.string(), data);
        ASSERT_EQ(o.exitCode, 0) << o.output;
        const auto doc = readJson(report);
        ASSERT_TRUE(doc.is_object()) << o.output;
        EXPECT_EQ(server.configRequests, 1);
        EXPECT_EQ(server.archiveRequests, 0) << "no archive without a newer catalogue";
        ASSERT_EQ(doc["modelBuilds"].size(), 1U) << doc.dump();
        EXPECT_EQ(doc["modelBuilds"][0]["source"], "local");
        // 1 is the shipped version. The altered catalogues carry 0 or 5, so neither can have
        // slipped in under the local label.
        EXPECT_EQ(doc["modelBuilds"][0]["version"], 1);
        EXPECT_NE(o.output.find(std::string("[PreloadScreen] ") + c.logged), std::string::npos) << o.output;
        EXPECT_EQ(o.output.find("Saved remote file locally!"), std::string::npos);
        EXPECT_FALSE(fs::exists(data / "assets")) << "nothing written";
        EXPECT_NE(o.output.find("External ZIP is up to date!"), std::string::npos);
    }
}

TEST(PreloadScenario, ANewerCatalogueThatCannotBeSavedIsUsedForThisStartAndLeavesNothing) {
    CatalogueServer server;
    auto newer = shippedCatalogue();
    newer["settings"]["versionNumber"] = 3;
    server.answer(newer.dump());
    const auto data = scratch("unsaved-data");
    fs::create_directories(data);
    // A file where the downloads' folder would go: nothing can be written under it.
    std::ofstream(data / "assets") << "in the way";
    const auto report = scratch("unsaved.json");
    const auto o = runGame(server.base(), "--frames 260 --report " + report.string(), data);
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto doc = readJson(report);
    ASSERT_TRUE(doc.is_object()) << o.output;
    ASSERT_EQ(doc["modelBuilds"].size(), 1U) << doc.dump();
    EXPECT_EQ(doc["modelBuilds"][0]["source"], "remote");
    EXPECT_EQ(doc["modelBuilds"][0]["version"], 3);
    EXPECT_NE(o.output.find("[PreloadScreen] Cannot save"), std::string::npos) << o.output;
    EXPECT_EQ(o.output.find("Saved remote file locally!"), std::string::npos);
    // The obstacle must survive as it was: the game may not clear it away to make room for its
    // folder.
    EXPECT_EQ(slurp(data / "assets"), "in the way");
    // Looks for a partly written or temporary catalogue left beside the blocked path. One level is
    // enough, as `assets` is a plain file here.
    for (const auto& entry : fs::directory_iterator(data)) {
        EXPECT_EQ(entry.path().filename().string().find("config"), std::string::npos) << entry.path();
    }
}

TEST(PreloadScenario, AShippedCatalogueAboveTheDownloadedOneDeletesTheDownloadAtTheNextStart) {
    const SilentPort nobody;
    const auto data = scratch("update-data");
    auto downloaded = shippedCatalogue();
    // One below the shipped version, as if the program had been updated since the download.
    downloaded["settings"]["versionNumber"] = 0;
    fs::create_directories(data / "assets");
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // game starts.
    std::ofstream(data / "assets" / "config.json") << downloaded.dump();
    // The picture and the archive are there to tell the removal of the whole folder from the
    // removal of the catalogue alone.
    std::ofstream(data / "assets" / "album0001.png") << "an old picture";
    std::ofstream(data / "assets" / "metadata.zip") << "an old archive";
    // Nothing normally listens on port 1, so the request is refused at once and the choice is
    // between the two local copies.
    const auto o = runGame("http://127.0.0.1:1", "--frames 200", data);
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const std::vector<std::string> order = {"Using downloaded config.json file.",
                                            "Downloaded data version: 0", "Loading inApp config.json file.",
                                            "inAppData data version: 1", "Deleting downloaded data!"};
    std::size_t at = 0;
    for (const auto& line : order) {
        // Each search starts from the previous hit, so the lines must come in this order, while
        // other output may stand between them.
        at = o.output.find("[PreloadScreen] " + line, at);
        ASSERT_NE(at, std::string::npos) << line << " missing or out of order in\n" << o.output;
    }
    EXPECT_FALSE(fs::exists(data / "assets")) << "the whole downloaded folder goes";
    EXPECT_TRUE(fs::exists(data / "AppData.db")) << "the saved progress stays";
}

TEST(PreloadScenario, APublishedCatalogueWithNewPicturesIsSavedUnpackedAndShownAtTheNextStart) {
    // A maintainer publishes a higher version with new album pictures, all in a bright green.
    const auto serverData = scratch("server-data");
    fs::create_directories(serverData);
    auto published = shippedCatalogue();
    published["settings"]["versionNumber"] = 2;
    std::ofstream(serverData / "new-config.json") << published.dump(2);
    const auto pictures = serverData / "pictures";
    fs::create_directories(pictures);
    // 256 * 256 * 4 = 262144 bytes, all zero and so fully transparent. That is why the loop also
    // sets the fourth byte of each pixel.
    platform::PixelImage green{256, 256, std::vector<std::uint8_t>(256 * 256 * 4)};
    for (std::size_t i = 0; i < green.rgba.size(); i += 4) {
        green.rgba[i] = 10;
        green.rgba[i + 1] = 230;
        green.rgba[i + 2] = 20;
        green.rgba[i + 3] = 255;
    }
    // Every album gets a green picture, so it does not matter which one the home screen shows. The
    // fixed "album000" prefix gives four-digit names for the numbers 1 to 9.
    const int albums = static_cast<int>(published["settings"]["albums"].size());
    for (int album = 1; album <= albums; ++album) {
        ASSERT_TRUE(platform::ImageFile::savePng(
            green, (pictures / ("album000" + std::to_string(album) + ".png")).string()));
    }
    // Publishing into the same data folder comes before serving, so the server has the new
    // catalogue from its first request on.
    const auto publish =
        run(std::string(KEYRUSH_SERVER) + " publish --config " + (serverData / "new-config.json").string() +
            " --pictures " + pictures.string() + " --data-dir " + serverData.string());
    ASSERT_EQ(publish.exitCode, 0) << publish.output;
    const ReferenceServer server(serverData);
    ASSERT_FALSE(server.base().empty()) << slurp(serverData / "serve.log");

    // Through the intro, the newer catalogue and its archive, then play once the piano is in.
    const auto data = scratch("player-data");
    const auto report = scratch("publish.json");
    const auto script = scratch("publish.script");
    const auto home = scratch("publish-home.png");
    // The tap text brings its own position and line end, so the script reads "400 press 384 600"
    // and then "401 release 384 600". The picture at frame 550 leaves 149 frames, about 2.5 s, for
    // the home screen to come in.
    std::ofstream(script) << "400 press" << kPlayTap << "401 release" << kPlayTap;
    const auto o = runGame(server.base(),
                           "--frames 560 --script " + script.string() + " --screenshot 550:" + home.string() +
                               " --report " + report.string(),
                           data);
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto doc = readJson(report);
    ASSERT_TRUE(doc.is_object()) << o.output;
    ASSERT_EQ(doc["modelBuilds"].size(), 1U) << doc.dump();
    EXPECT_EQ(doc["modelBuilds"][0]["source"], "remote");
    EXPECT_EQ(doc["modelBuilds"][0]["version"], 2);
    for (const char* line : {"Remote data version: 2", "Local data version: 1", "Saved remote file locally!",
                             "Initializing with remote data!", "Downloading external ZIP...",
                             "Saved remote ZIP locally!", "ZIP uncompressed with success!"}) {
        EXPECT_NE(o.output.find(std::string("[PreloadScreen] ") + line), std::string::npos) << line << "\n"
                                                                                            << o.output;
    }
    const auto saved = nlohmann::json::parse(slurp(data / "assets" / "config.json"));
    EXPECT_EQ(saved["settings"]["versionNumber"], 2);
    // Taken from the saved catalogue and compared below with the number in the game's own record.
    // The two must agree, or the next start could not tell that its archive is current.
    const int archiveVersion = saved["settings"]["metadataVersionNumber"];
    EXPECT_GT(archiveVersion, 1);
    EXPECT_TRUE(fs::exists(data / "assets" / "album0001.png"));
    EXPECT_TRUE(fs::exists(data / "assets" / ("album000" + std::to_string(albums) + ".png")));
    {
        // The block ends this store's life before the second start opens the same database.
        auto opened = platform::LocalStore::open(data / "AppData.db");
        ASSERT_TRUE(opened.store);
        // A missing key reads as 0, which can never equal the archive version, so it fails the
        // check without throwing.
        EXPECT_EQ(opened.store->record().value("metadataVersionNumber", 0), archiveVersion);
    }
    EXPECT_EQ(doc["screens"], nlohmann::json::array({"PreloadScreen", "HomeScreen"}));
    // The home screen shows the new, green album picture.
    const auto greenPixels = [](const fs::path& shot) {
        // A picture that cannot be loaded leaves the count at 0, so the caller's check fails. The
        // limits lie loosely around the painted (10, 230, 20), to allow for scaling and smoothing.
        const auto image = platform::ImageFile::load(shot);
        int n = 0;
        for (std::size_t i = 0; image && i < image->rgba.size(); i += 4) {
            n += image->rgba[i] < 60 && image->rgba[i + 1] > 190 && image->rgba[i + 2] < 70 ? 1 : 0;
        }
        return n;
    };
    // 2000 pixels are about a square of 45 by 45.
    EXPECT_GT(greenPixels(home), 2000) << "the downloaded picture is not on the home screen";

    // The next start: the same version answers, nothing is fetched again, the pictures stay.
    const auto again = scratch("again.json");
    const auto homeAgain = scratch("publish-home-again.png");
    // Same server, script and data folder as before; only the files saved by the first start make
    // this one different.
    const auto o2 = runGame(server.base(),
                            "--frames 560 --script " + script.string() +
                                " --screenshot 550:" + homeAgain.string() + " --report " + again.string(),
                            data);
    ASSERT_EQ(o2.exitCode, 0) << o2.output;
    EXPECT_NE(o2.output.find("[PreloadScreen] Using downloaded config.json file."), std::string::npos);
    // Local now means the downloaded copy: its version 2 equals the server's, and an equal version
    // does not replace anything.
    EXPECT_NE(o2.output.find("[PreloadScreen] Initializing with local data!"), std::string::npos)
        << o2.output;
    EXPECT_EQ(o2.output.find("Downloading external ZIP..."), std::string::npos);
    EXPECT_GT(greenPixels(homeAgain), 2000);
}

TEST(PreloadScenario, ASavedRecoveryRecordLeadsToTheResultsWithTheApology) {
    const auto data = scratch("recovery-data");
    // A first start makes the record; the interrupted game is then written into it as the game
    // screen does when it offers a revive video.
    ASSERT_EQ(runGame("http://127.0.0.1:1", "--frames 5 --switch SHOULD_SKIP_PRELOAD=true", data).exitCode,
              0);
    {
        // The store is opened, saved and released in its own block, so the values are on disk and
        // the file is free when the game starts again.
        auto opened = platform::LocalStore::open(data / "AppData.db");
        ASSERT_TRUE(opened.store);
        opened.store->set("recGameScore", 250);
        opened.store->set("recGameCoins", 7);
        opened.store->set("recGameStars", 2);
        ASSERT_TRUE(opened.store->save().ok());
    }
    const auto report = scratch("recovery.json");
    const auto script = scratch("recovery.script");
    // With the preload skipped the title takes a tap as early as frame 85; the test that goes
    // through a download waits until 400.
    std::ofstream(script) << "85 press" << kPlayTap << "86 release" << kPlayTap;
    const auto o = runGame("http://127.0.0.1:1",
                           "--frames 120 --switch SHOULD_SKIP_PRELOAD=true --script " + script.string() +
                               " --report " + report.string(),
                           data);
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto doc = readJson(report);
    ASSERT_TRUE(doc.is_object()) << o.output;
    // The home screen is absent from the list: the play tap leads straight from the title to the
    // results.
    EXPECT_EQ(doc["screens"], nlohmann::json::array({"PreloadScreen", "GameOverScreen"}));
    ASSERT_EQ(doc["alerts"].size(), 1U) << doc.dump();
    EXPECT_EQ(doc["alerts"][0]["title"], "Ooops!");
    EXPECT_NE(o.output.find("[DEBUG MODE ON] Skipping preloader. Using inApp config.json file."),
              std::string::npos);
    EXPECT_FALSE(doc.contains("remoteRequests")) << "the shortcut asks no server";
}

} // namespace

namespace {

// The intro, the loading label with its percentage and the title with the piano lit, at a
// tablet's and a phone's size, checked where each should show.
TEST(PreloadScenario, ScreenshotsOfTheIntroTheLoadingLabelAndTheLitPianoAtBothSizes) {
    for (const auto& [width, height] : {std::pair{768, 1024}, std::pair{1080, 1920}}) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        SCOPED_TRACE(size);
        // The width alone sets the scale, and leftover height becomes `extra`. 768 by 1024 gives 1
        // and 0; 1080 by 1920 gives 1.40625 and 1920 / 1.40625 - 1024, about 341.3.
        const double scale = width / 768.0;
        const double extra = height / scale - 1024.0;
        // Design units to pixels: the 768 by 1024 area sits at the bottom of the screen.
        const auto px = [&](double x, double y) {
            // On the phone size, the play button's upper left corner (300, 403.5) becomes x 300 *
            // 1.40625 = 421.9 and y (403.5 + 341.3) * 1.40625, about 1047.
            return std::pair{x * scale, (y + extra) * scale};
        };
        const auto data = scratch("shots-data-" + size);
        const auto intro = scratch("title-intro-" + size + ".png");
        const auto loading = scratch("title-loading-" + size + ".png");
        const auto title = scratch("title-piano-" + size + ".png");
        const auto titleLater = scratch("title-piano-later-" + size + ".png");
        // The refused connection matters here: waiting out the 7 s timer would take 420 frames,
        // more than the whole run. The two title pictures are 12 frames apart, with `titleLater`
        // at 318 and `title` at 330.
        const auto o =
            runGame("http://127.0.0.1:1",
                    "--size " + size + " --frames 332 --screenshot 110:" + intro.string() +
                        " --screenshot 205:" + loading.string() + " --screenshot 330:" + title.string() +
                        " --screenshot 318:" + titleLater.string(),
                    data);
        ASSERT_EQ(o.exitCode, 0) << o.output;
        // Counts the pixels that pass `wanted` in a rectangle given in screen pixels, without its
        // right and bottom edges. A missing picture counts 0 and so fails the checks below.
        const auto count = [](const fs::path& shot, std::pair<double, double> from,
                              std::pair<double, double> to, const auto& wanted) {
            const auto image = platform::ImageFile::load(shot);
            int n = 0;
            for (int y = static_cast<int>(from.second); image && y < static_cast<int>(to.second); ++y) {
                for (int x = static_cast<int>(from.first); x < static_cast<int>(to.first); ++x) {
                    const auto i = (static_cast<std::size_t>(y) * image->width + x) * 4;
                    n += wanted(image->rgba[i], image->rgba[i + 1], image->rgba[i + 2]) ? 1 : 0;
                }
            }
            return n;
        };
        const auto coral = [](int r, int g, int b) {
            return r > 0xE8 && g > 0x50 && g < 0xA0 && b > 0x40 && b < 0x90;
        };
        const auto ink = [](int r, int g, int b) {
            return r + g + b < 330;
        };
        const auto white = [](int r, int g, int b) {
            return r > 0xF4 && g > 0xF4 && b > 0xF4;
        };
        // A key's coral light over its white, at any point of its fade (the backdrop is paler).
        const auto lit = [](int r, int g, int b) {
            // White has equal channels, so the gap of red over the other two is what tells the
            // light. (255, 200, 195) passes with 55 and 60; a nearly faded (255, 225, 220) does
            // not.
            return r > 0xE0 && r - g > 45 && r - b > 45;
        };
        // Each part moves up by its own share of the extra height, and `px` then adds the full
        // extra. At the tablet size the shares are 0; on the phone the logo goes from 330 to about
        // 102 and the piano from 730 to about 687.
        const double logoY = 330.0 - extra / 1.5;
        const double labelY = 700.0 - extra / 3.4;
        const double playY = 600.0 - extra / 2.5;
        const double pianoY = 730.0 - extra / 8.0;
        // The intro: the first heart has dropped in, the letters are still arriving.
        EXPECT_GT(count(intro, px(180, logoY - 170), px(290, logoY - 70), coral), 500) << "the first heart";
        // Loading: the label's letters under the wheel.
        EXPECT_GT(count(loading, px(120, labelY), px(650, labelY + 40), ink), 400) << "the loading label";
        // The title: the play button and the piano with a key lit.
        EXPECT_GT(count(title, px(300, playY - 60), px(468, playY + 60), coral), 4000) << "the play button";
        // The limits are the same for both sizes, though the phone's rectangles hold nearly twice
        // as many pixels (1.40625 squared). The tablet size is therefore the stricter check: 3000
        // of its 568 * 60 = 34080 pixels, about 9 in 100.
        EXPECT_GT(count(title, px(100, pianoY + 140), px(668, pianoY + 200), white), 3000)
            << "the white keys";
        // A key lights at each onset and fades over its note: one of two moments a few notes apart.
        EXPECT_GT(std::max(count(title, px(100, pianoY + 140), px(668, pianoY + 230), lit),
                           count(titleLater, px(100, pianoY + 140), px(668, pianoY + 230), lit)),
                  300)
            << "a lit key";
    }
}

} // namespace
