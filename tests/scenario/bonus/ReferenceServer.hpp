/*
 * Forks a child that becomes the server, its stderr sent to a file which the parent polls until
 * the line naming the port turns up. That line gives the number behind port() and url(), while the
 * text last read stays in startLog() to explain a failed start. The destructor signals the child
 * and waits for it, so the process lives as long as the object.
 */
#pragma once

// The reference server (keyrush-server) as a process of its own on a free loopback port, with
// its data in a scratch folder, stopped when the test is done.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace bonus_scenario {

class ReferenceServer {
public:
    explicit ReferenceServer(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        const auto errors = folder / "server.err";
        const std::string data = (folder / "data").string();
        const std::string shipped = std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json";
        pid_ = ::fork();
        if (pid_ == 0) {
            std::FILE* err = std::freopen(errors.c_str(), "w", stderr);
            (void)err;
            ::execl(KEYRUSH_SERVER, KEYRUSH_SERVER, "serve", "--bind", "127.0.0.1", "--port", "0",
                    "--data-dir", data.c_str(), "--shipped-config", shipped.c_str(), "--workers", "4",
                    static_cast<char*>(nullptr));
            // Reached only when execl fails. _Exit runs no exit handlers and flushes no stdio
            // buffers, which here would be copies of the test program's own.
            std::_Exit(127);
        }
        // It says where it listens once it does (a bounded wait).
        const std::regex serving(R"(serving on http://127\.0\.0\.1:(\d+)/)");
        // 200 tries 50 ms apart make about 10 s. After that port_ is still 0 and nothing is
        // thrown, so a caller knows a failed start by port() being 0.
        for (int attempt = 0; attempt < 200 && port_ == 0; ++attempt) {
            std::ifstream in(errors);
            std::stringstream text;
            text << in.rdbuf();
            log_ = text.str();
            std::smatch match;
            if (std::regex_search(log_, match, serving)) {
                port_ = std::stoi(match[1]);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~ReferenceServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    ReferenceServer(const ReferenceServer&) = delete;
    ReferenceServer& operator=(const ReferenceServer&) = delete;

    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    [[nodiscard]] const std::string& startLog() const { return log_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string log_;
};

} // namespace bonus_scenario
