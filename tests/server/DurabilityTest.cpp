// The server killed with SIGKILL in the middle of a stream of uploads and grants, again and
// again: whatever was answered as done is there after each restart, and the file is intact.
#include "tests/server/ServerTestSupport.hpp"

#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <set>

// POSIX leaves this declaration to the program. It is passed to posix_spawn so that children
// inherit the test's environment.
extern char** environ;

namespace keyrush::server::testing {
namespace {

// A child process with its standard output and error read through pipes.
class Child {
public:
    // Starts args[0] with the remaining arguments and sends both its output streams into one pipe,
    // so an error message appears in the same text as normal output. args[0] must be a path, since
    // posix_spawn does not search PATH.
    explicit Child(const std::vector<std::string>& args) {
        int out[2];
        // Close-on-exec keeps the pipe out of children started later. One that inherited the write
        // end would hold it open, and reading this child's output would not end when the child
        // dies. The dup2 copies on 1 and 2 don't carry the flag, so the child itself keeps them.
        if (::pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        // The pointers refer into args, which outlives the spawn call. The const_cast is needed
        // because the interface takes char*, and the closing null ends the list.
        std::vector<char*> argv;
        for (const auto& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            // A pid of -1 makes kill() and wait() do nothing. Passed on to the system call, -1
            // would address every process the user may signal.
            pid_ = -1;
        }
        // The parent's own write end has to go too, because read() reports the end of output when
        // no write end is left open.
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        output_ = out[0];
    }
    // Kill before wait: a server runs until it is stopped, so waiting first would block forever.
    // The wait then reaps the process and leaves no zombie.
    ~Child() {
        kill();
        wait();
        if (output_ >= 0) {
            ::close(output_);
        }
    }
    // A copy would own the same process and descriptor, and both would be released twice.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    [[nodiscard]] pid_t pid() const { return pid_; }
    // SIGKILL can't be caught, so the process gets no chance to flush or close anything. Once
    // reaped, the pid may belong to another process, hence the flag.
    void kill() const {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
        }
    }
    // Returns the exit code, or -1 if a signal ended the process; that is how a killed grant is
    // told from an answered one. The status is kept, so a second call gives the same result
    // without waiting again.
    int wait() {
        if (pid_ > 0 && !reaped_) {
            ::waitpid(pid_, &status_, 0);
            reaped_ = true;
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    // Reads until the text contains `until` or the output ends.
    std::string readUntil(const std::string& until) {
        char buffer[4096];
        // Text from earlier calls is kept and searched first, so a call may return without
        // reading. The result can run past the wanted text, as read() returns whatever has
        // arrived. End of output and a read error both stop the loop.
        while (text_.find(until) == std::string::npos) {
            const ssize_t got = ::read(output_, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            text_.append(buffer, static_cast<std::size_t>(got));
        }
        return text_;
    }
    // Printed text holds no zero byte, so the search never succeeds and reading goes on until the
    // output ends.
    std::string readAll() { return readUntil(std::string(1, '\0')); }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    int status_ = 0;
    bool reaped_ = false;
    std::string text_;
};

class DurabilityTest : public ::testing::Test {
protected:
    // Puts the binary first, then the given command, then the settings shared by all processes, so
    // that server, grant and gifts work on the same data directory. The low number of password
    // rounds keeps hashing cheap.
    std::vector<std::string> withSettings(std::vector<std::string> args) const {
        args.insert(args.begin(), KEYRUSH_SERVER_BINARY);
        for (const std::string& setting :
             {std::string("--data-dir"), data_, std::string("--password-iterations"), std::string("1000"),
              std::string("--application-id"), std::string(APP_ID), std::string("--rest-key"),
              std::string(REST_KEY), std::string("--shipped-config"),
              std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json"}) {
            args.push_back(setting);
        }
        return args;
    }
    // Starts a server on a free port and returns the port, 0 on failure.
    int start(std::unique_ptr<Child>& server) const {
        // Port 0 lets the system pick a free port, so a restart doesn't depend on the previous
        // port being released. The chosen number has to be read from the output.
        server = std::make_unique<Child>(
            withSettings({"serve", "--port", "0", "--log", (dir_.path() / "requests.log").string()}));
        // The awaited words come after the port, so all its digits have arrived when this returns.
        const std::string text = server->readUntil("/ with ");
        const auto at = text.find("127.0.0.1:");
        if (at == std::string::npos) {
            ADD_FAILURE() << "the server did not start: " << text;
        }
        // Skips the ten characters of host and colon. stoi stops at the first non-digit, so
        // "40123/ with " gives 40123.
        return at == std::string::npos ? 0 : std::stoi(text.substr(at + 10));
    }
    static std::string path(const std::string& operation) {
        return std::string("/backup/") + APP_ID + "/" + REST_KEY + "/" + operation;
    }

    TempDir dir_;
    // Built from dir_, which therefore has to be declared before it.
    std::string data_ = (dir_.path() / "data").string();
};

// Four uploaders and one granter write while the server is killed, fifty times over on the same
// data. Each side notes what was answered, and a last restart compares those notes with what is
// stored.
TEST_F(DurabilityTest, AnsweredWritesSurviveFiftyKills) {
    constexpr int USERS = 4;
    constexpr int ROUNDS = 50;
    // The two counters bracket what the server may hold: at least the last acknowledged number, at
    // most the last one sent. They run on across rounds, so a later upload has a higher number.
    struct Player {
        std::string objectId;
        std::string token;
        std::atomic<int> sent{0};
        std::atomic<int> acknowledged{0};
    };
    std::array<Player, USERS> players;
    {
        // Leaving this block kills the server too, so the accounts and tokens made here must
        // survive before the first round can upload anything.
        std::unique_ptr<Child> server;
        const int port = start(server);
        ASSERT_GT(port, 0);
        httplib::Client client("127.0.0.1", port);
        for (int i = 0; i < USERS; ++i) {
            const std::string body =
                nlohmann::json{{"gameCenterID", "player" + std::to_string(i)}, {"password", "pw"}}.dump();
            ASSERT_EQ(client.Post(path("users/register"), body, "application/json")->status, 200);
            const auto login = bodyJson(client.Post(
                path("users/login"),
                nlohmann::json{{"login", "player" + std::to_string(i)}, {"password", "pw"}}.dump(),
                "application/json"));
            players[i].objectId = login.at("objectId");
            players[i].token = login.at("user-token");
        }
    }

    // A fixed seed repeats the delays, though the exact moment of a kill still depends on
    // scheduling.
    std::mt19937 random(17);
    std::mutex grantsMutex;
    std::set<std::tuple<std::string, std::int64_t, std::int64_t>> grantedAndAnswered; // device, id, coins
    int uploadsAnswered = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        std::unique_ptr<Child> server;
        const int port = start(server);
        ASSERT_GT(port, 0) << "round " << round;
        std::atomic<bool> stop{false};
        std::atomic<int> answered{0};
        std::atomic<int> grantsThisRound{0};
        std::vector<std::thread> uploaders;
        for (Player& player : players) {
            // port is copied; player refers to the array element, which outlives the thread.
            uploaders.emplace_back([&, port] {
                httplib::Client client("127.0.0.1", port);
                client.set_read_timeout(5);
                const httplib::Headers headers{{"user-token", player.token}};
                while (!stop) {
                    // Counted as sent before the request leaves, because the server may store an
                    // upload whose answer is lost in the kill. Counting afterwards could leave a
                    // stored number above sent.
                    const int seq = player.sent + 1;
                    player.sent = seq;
                    // The record travels as text inside JSON, as in {"data":"{\"seq\":7}"}, so the
                    // check at the end has to parse twice.
                    const std::string body =
                        nlohmann::json{{"data", nlohmann::json{{"seq", seq}}.dump()}}.dump();
                    const auto result =
                        client.Put(path("users/" + player.objectId), headers, body, "application/json");
                    if (!result) {
                        break; // the server is gone
                    }
                    if (result->status == 200) {
                        player.acknowledged = seq;
                        ++answered;
                    }
                }
            });
        }
        // The running grant command, replaced by the granter thread and killed by the main thread;
        // the mutex guards that exchange.
        std::unique_ptr<Child> granting;
        std::mutex grantingMutex;
        std::thread granter([&, round] {
            for (int n = 0; !stop; ++n) {
                // Takes turns among three devices, 9000000 to 9000002, so that each one's ids have
                // to continue across kills.
                const std::string device = "900000" + std::to_string(n % 3);
                // Marks the gift by round and turn, for example 7004 for turn 4 of round 7, so a
                // stored gift can be matched to the command that made it.
                const std::string coins = std::to_string(round * 1000 + n);
                {
                    const std::lock_guard lock(grantingMutex);
                    granting = std::make_unique<Child>(
                        withSettings({"grant", "--device", device, "--coins", coins}));
                }
                // Reads and waits without the lock. Holding it here would keep the main thread
                // from killing the command until it had finished.
                const std::string out = granting->readAll();
                // Only a grant that ended with 0 counts as answered. A killed one may be stored or
                // not, and the final check allows both.
                if (granting->wait() == 0) {
                    const auto gift = nlohmann::json::parse(out);
                    const std::lock_guard lock(grantsMutex);
                    grantedAndAnswered.emplace(device, gift.at("id").get<std::int64_t>(), std::stoll(coins));
                    ++grantsThisRound;
                }
            }
        });
        // Killed at a random moment once this round has answered a grant (slow builds start
        // the command slowly), so the kill falls amid uploads and the next grant.
        const auto roundStart = std::chrono::steady_clock::now();
        // The time limit keeps a round from hanging if no grant gets through.
        while (grantsThisRound == 0 &&
               std::chrono::steady_clock::now() - roundStart < std::chrono::seconds(10)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Adds 0 to 119 milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 120));
        {
            // With the lock held, the command can't be replaced between the test for null and the
            // kill.
            const std::lock_guard lock(grantingMutex);
            server->kill();
            if (granting) {
                granting->kill();
            }
        }
        // Set after the kills, so the writers are still busy when they strike. The joins must come
        // before the end of the round, since the threads use its local variables.
        stop = true;
        server->wait();
        for (auto& uploader : uploaders) {
            uploader.join();
        }
        granter.join();
        uploadsAnswered += answered;
    }
    RecordProperty("uploadsAnswered", uploadsAnswered);
    RecordProperty("grantsAnswered", static_cast<int>(grantedAndAnswered.size()));
    // Guards against an empty success: if hardly an upload had been answered, the comparisons
    // below would prove little.
    EXPECT_GT(uploadsAnswered, ROUNDS) << "the stream reached the server";
    EXPECT_FALSE(grantedAndAnswered.empty());

    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open((data_ + "/keyrush-server.sqlite").c_str(), &raw), SQLITE_OK);
        std::string result;
        // SQLite calls this once per result row, and 0 means go on. An intact file gives the
        // single row "ok"; reports of damage would be strung together and fail the comparison.
        sqlite3_exec(
            raw, "PRAGMA integrity_check",
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) += values[0] != nullptr ? values[0] : "";
                return 0;
            },
            &result, nullptr);
        sqlite3_close(raw);
        EXPECT_EQ(result, "ok");
    }

    std::unique_ptr<Child> server;
    const int port = start(server);
    ASSERT_GT(port, 0);
    httplib::Client client("127.0.0.1", port);
    for (int i = 0; i < USERS; ++i) {
        const auto login = bodyJson(
            client.Post(path("users/login"),
                        nlohmann::json{{"login", "player" + std::to_string(i)}, {"password", "pw"}}.dump(),
                        "application/json"));
        ASSERT_TRUE(login.contains("data")) << login.dump();
        const int stored = nlohmann::json::parse(login.at("data").get<std::string>()).at("seq");
        // With 40 acknowledged and 41 sent, a stored 40 or 41 is right, while 39 would mean that
        // an answered upload was lost.
        EXPECT_GE(stored, players[i].acknowledged.load()) << "player " << i << " lost an answered upload";
        EXPECT_LE(stored, players[i].sent.load());
    }
    Child listing(withSettings({"gifts"}));
    // Read to the end before waiting: a child that filled the pipe would otherwise block, and the
    // wait with it.
    std::istringstream lines(listing.readAll());
    ASSERT_EQ(listing.wait(), 0);
    std::set<std::tuple<std::string, std::int64_t, std::int64_t>> stored;
    std::map<std::string, std::int64_t> lastId;
    for (std::string line; std::getline(lines, line);) {
        const auto gift = nlohmann::json::parse(line);
        const std::string device = gift.at("device");
        const std::int64_t id = gift.at("id");
        // A device not seen before starts at 0, so its first id must be 1. After that no number
        // may be skipped, repeated or out of order, whichever grants were killed.
        EXPECT_EQ(id, lastId[device] + 1) << "ids of " << device << " follow each other";
        lastId[device] = id;
        stored.emplace(device, id, gift.at("coins").get<std::int64_t>());
    }
    // Checked in one direction: the store may hold more, namely gifts written by a command that
    // was killed before its answer was read.
    for (const auto& gift : grantedAndAnswered) {
        EXPECT_TRUE(stored.contains(gift)) << std::get<0>(gift) << " gift " << std::get<1>(gift) << " lost";
    }
}

} // namespace
} // namespace keyrush::server::testing
