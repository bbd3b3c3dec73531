// 64 clients on keep-alive connections for 20 s each against the reference server's date
// endpoint and backup uploads (a short login phase too), on SQLite and on PostgreSQL,
// beside a minimal cpp-httplib server answering a constant: requests per second, p50 and
// p99 latency, errors. The servers run as their own processes on free loopback ports.
#include "tests/server/PostgresCluster.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Given to the servers on their command line and repeated in the URLs that backup() builds, so
// both ends must use the same pair.
constexpr const char* APP_ID = "bench-application-id";
constexpr const char* REST_KEY = "bench-rest-key";

// A server process; its port is read from the first line it prints.
class ServerProcess {
public:
    // Starts args[0], which must be a path because posix_spawn does not search PATH, and blocks
    // until the server has printed its address. A failed pipe or start, or output that ends
    // without an address, leaves port() at 0, which callers test before use.
    explicit ServerProcess(const std::vector<std::string>& args) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copy made by dup2 is not close-on-exec, so the child keeps the pipe as its stderr
        // while the two original ends close when its program starts.
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        std::vector<char*> argv;
        for (const auto& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string text;
        char buffer[512];
        // The write end is closed on this side, so a child that dies ends the pipe and read()
        // returns 0 instead of blocking for good. Waiting for a newline too keeps a port from
        // being parsed when a read stopped in the middle of its digits.
        while (text.find("127.0.0.1:") == std::string::npos || text.find('\n') == std::string::npos) {
            const ssize_t got = ::read(out[0], buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(out[0]);
        const auto at = text.find("127.0.0.1:");
        port_ = at == std::string::npos ? 0 : std::stoi(text.substr(at + 10));
        if (port_ == 0) {
            std::cerr << "bench_server: a server did not start: " << text << "\n";
        }
    }
    ~ServerProcess() {
        // kill() with -1 would signal every process this user may signal, so a failed start must
        // not get that far. Waiting after the signal means the server is gone before the next one
        // is measured.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    [[nodiscard]] int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

struct Figures {
    double requestsPerSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    long long requests = 0;
    long long errors = 0;
};

// Each client: one keep-alive connection, one request after the other until the time is up.
using Request = std::function<bool(httplib::Client&, int client)>;

// Starts the clients, releases them together and gathers their samples. The client threads call
// the one `request` at the same time, so it may write only to what belongs to its client number.
// Returning false counts as an error.
Figures load(int port, int clients, double seconds, const Request& request) {
    // One slot per client, written by its own thread and read only after join(), so no lock is
    // needed.
    std::vector<std::vector<float>> latencies(static_cast<std::size_t>(clients));
    std::vector<long long> errors(static_cast<std::size_t>(clients), 0);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    Clock::time_point start;
    Clock::time_point end;
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true); // as libcurl does; else each body waits for a delayed ACK
            client.set_read_timeout(30);
            auto& mine = latencies[static_cast<std::size_t>(c)];
            // Room for 10,000 requests a second over 20 s, so that a client need not move its
            // samples while it is being measured.
            mine.reserve(200000);
            ++ready;
            // start and end are plain variables written before go is set. Seeing go as true is
            // what makes it valid to read `end` in the loop below.
            while (!go) {
                std::this_thread::yield();
            }
            for (;;) {
                const auto before = Clock::now();
                // The time is checked before a request, not during it, so one begun just before
                // the end still finishes and is counted. For that reason the rate divides by the
                // time measured after the joins, not by `seconds`.
                if (before >= end) {
                    break;
                }
                const bool ok = request(client, c);
                const auto after = Clock::now();
                // Failed requests are timed too, so errors are a part of the request count and not
                // an addition to it.
                mine.push_back(std::chrono::duration<float, std::milli>(after - before).count());
                if (!ok) {
                    ++errors[static_cast<std::size_t>(c)];
                }
            }
        });
    }
    while (ready < clients) {
        std::this_thread::yield();
    }
    start = Clock::now();
    end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    go = true;
    for (auto& thread : threads) {
        thread.join();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<float> all;
    Figures figures;
    for (std::size_t c = 0; c < latencies.size(); ++c) {
        all.insert(all.end(), latencies[c].begin(), latencies[c].end());
        figures.errors += errors[c];
    }
    std::sort(all.begin(), all.end());
    figures.requests = static_cast<long long>(all.size());
    figures.requestsPerSecond = static_cast<double>(all.size()) / elapsed;
    if (!all.empty()) {
        // The samples are sorted by now: 200 of them give index 100 for p50 and 198 for p99.
        figures.p50Ms = all[all.size() / 2];
        figures.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return figures;
}

// Prints one table row, in the column order of the header in main(). The flush shows each phase as
// it ends, even when stdout goes to a file and is buffered.
void print(const std::string& server, const std::string& endpoint, const Figures& f) {
    std::printf("| %s | %s | %.0f | %.2f | %.2f | %lld | %lld |\n", server.c_str(), endpoint.c_str(),
                f.requestsPerSecond, f.p50Ms, f.p99Ms, f.requests, f.errors);
    std::fflush(stdout);
}

// Runs in a child process until SIGTERM. The signal is blocked before the first thread starts
// because new threads inherit the mask; only sigwait() in the stopper then takes it, so stop()
// runs as ordinary code and not inside a signal handler.
int constantServer(int workers) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    httplib::Server server;
    // cpp-httplib keeps a worker busy for as long as a keep-alive connection is open, so there
    // must be one for each client, or some clients would wait for others.
    server.new_task_queue = [workers] {
        return new httplib::ThreadPool(static_cast<std::size_t>(workers));
    };
    server.set_keep_alive_max_count(1000);
    server.set_tcp_nodelay(true);
    server.Get("/constant", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"status":"ok"})", "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::fprintf(stderr, "constant server on 127.0.0.1:%d\n", port);
    std::thread stopper([&server, stop] {
        int signal = 0;
        sigwait(&stop, &signal);
        server.stop();
    });
    server.listen_after_bind();
    // The thread refers to `server`, so it must end before that object is destroyed.
    stopper.join();
    return 0;
}

std::string backup(const std::string& operation) {
    return std::string("/backup/") + APP_ID + "/" + REST_KEY + "/" + operation;
}

// Starts one server and puts it through steps whose order matters: registering creates the players
// the login phase uses, and the first login fills the ids and tokens the uploads send. The server
// stops when this function returns.
void benchStorage(const std::string& name, const std::vector<std::string>& serverArgs, int clients,
                  double seconds) {
    ServerProcess server(serverArgs);
    if (server.port() == 0) {
        return;
    }
    const int port = server.port();
    // One player per client, registered and logged in beforehand, all at once.
    std::vector<std::string> objectIds(static_cast<std::size_t>(clients));
    std::vector<std::string> tokens(static_cast<std::size_t>(clients));
    {
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", port);
                const nlohmann::json account{{"gameCenterID", "bench-player-" + std::to_string(c)},
                                             {"password", "pw"}};
                const auto t0 = Clock::now();
                const auto registered =
                    client.Post(backup("users/register"), account.dump(), "application/json");
                if (!registered || registered->status != 200) {
                    std::fprintf(stderr, "register failed after %.0f ms: %s\n",
                                 std::chrono::duration<double, std::milli>(Clock::now() - t0).count(),
                                 registered ? registered->body.c_str()
                                            : httplib::to_string(registered.error()).c_str());
                }
                const auto answer =
                    client.Post(backup("users/login"),
                                nlohmann::json{{"login", account["gameCenterID"]}, {"password", "pw"}}.dump(),
                                "application/json");
                if (answer && answer->status == 200) {
                    const auto body = nlohmann::json::parse(answer->body);
                    // Each thread fills only the slot of its own client. If the login fails, both
                    // strings stay empty and the later phases still run for that client.
                    objectIds[static_cast<std::size_t>(c)] = body.at("objectId");
                    tokens[static_cast<std::size_t>(c)] = body.at("user-token");
                }
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
    }
    // A saved record of the size the game uploads (about 2 KB of JSON text).
    nlohmann::json record;
    for (int song = 1; song <= 40; ++song) {
        record["song" + std::to_string(song)] = {{"stars", song % 6}, {"best", song * 1234}};
    }
    // The record travels as text inside JSON, so its quotes are escaped. The body is built once
    // and the client threads only read it.
    const std::string body = nlohmann::json{{"data", record.dump()}}.dump();

    print(name, "GET /date", load(port, clients, seconds, [](httplib::Client& client, int) {
              const auto answer = client.Get("/date");
              return answer && answer->status == 200;
          }));
    print(name, "PUT users/<objectId> (upload, 2 KB)",
          load(port, clients, seconds, [&](httplib::Client& client, int c) {
              const httplib::Headers headers{{"user-token", tokens[static_cast<std::size_t>(c)]}};
              const auto answer = client.Put(backup("users/" + objectIds[static_cast<std::size_t>(c)]),
                                             headers, body, "application/json");
              // A request that got no answer at all is not printed here but still counts as an
              // error through the return value.
              if (answer && answer->status != 200) {
                  std::fprintf(stderr, "upload answered %d: %s\n", answer->status, answer->body.c_str());
              }
              return answer && answer->status == 200;
          }));
    print(name, "POST users/login (PBKDF2, 120000 rounds)",
          load(port, clients, std::min(seconds, 5.0), [](httplib::Client& client, int c) {
              const auto answer = client.Post(
                  backup("users/login"),
                  nlohmann::json{{"login", "bench-player-" + std::to_string(c)}, {"password", "pw"}}.dump(),
                  "application/json");
              if (answer && answer->status != 200) {
                  std::fprintf(stderr, "login answered %d: %s\n", answer->status, answer->body.c_str());
              }
              return answer && answer->status == 200;
          }));
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    int clients = 64;
    double seconds = 20;
    // Stopping one short of the end keeps args[i + 1] in range, so an option given last without a
    // value is ignored.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--clients") {
            clients = std::stoi(args[i + 1]);
        } else if (args[i] == "--seconds") {
            seconds = std::stod(args[i + 1]);
        }
    }
    // The program starts itself again with this word first, and --clients then sets the number of
    // workers.
    if (!args.empty() && args[0] == "--constant-server") {
        return constantServer(clients);
    }
    std::printf("%d clients, %.0f s each (login 5 s)\n\n", clients, seconds);
    std::printf("| server | endpoint | requests/s | p50 ms | p99 ms | requests | errors "
                "|\n|---|---|---|---|---|---|---|\n");
    {
        // The enclosing block stops this server before the next one starts, so the two do not
        // compete for the machine.
        ServerProcess constant({argv[0], "--constant-server", "--clients", std::to_string(clients)});
        if (constant.port() != 0) {
            print("cpp-httplib constant answer", "GET /constant",
                  load(constant.port(), clients, seconds, [](httplib::Client& client, int) {
                      const auto answer = client.Get("/constant");
                      return answer && answer->status == 200;
                  }));
        }
    }
    // The process id keeps two runs at the same time from sharing a directory or a log.
    const std::string data =
        (std::filesystem::temp_directory_path() / ("keyrush-bench-" + std::to_string(::getpid()))).string();
    // Port 0 asks for any free port, which ServerProcess then reads from the output. One worker
    // per client matches the constant server.
    const std::vector<std::string> common{
        KEYRUSH_SERVER_BINARY, "serve", "--port",     "0",      "--workers", std::to_string(clients),
        "--application-id",    APP_ID,  "--rest-key", REST_KEY, "--log",     data + ".log"};
    {
        auto sqlite = common;
        sqlite.insert(sqlite.end(), {"--data-dir", data});
        benchStorage("keyrush-server, SQLite", sqlite, clients, seconds);
    }
    auto& cluster = keyrush::server::testing::PostgresCluster::instance(true);
    if (cluster.ready()) {
        auto postgres = common;
        postgres.insert(postgres.end(), {"--database", cluster.newDatabase()});
        benchStorage("keyrush-server, PostgreSQL", postgres, clients, seconds);
    } else {
        std::fprintf(stderr, "bench_server: no PostgreSQL: %s\n", cluster.error().c_str());
    }
    // The error_code overloads keep a failed removal from throwing. Setting KEYRUSH_BENCH_KEEP_LOG
    // to any value, even an empty one, keeps the log.
    std::error_code error;
    std::filesystem::remove_all(data, error);
    if (std::getenv("KEYRUSH_BENCH_KEEP_LOG") == nullptr) {
        std::filesystem::remove(data + ".log", error);
    }
    return 0;
}
