#pragma once

// A trusted-date endpoint of the test's own on 127.0.0.1 (a free port): answers GET /date with
// the six fields of a date the test sets, or with what the test wants instead; GET /alive
// stands in for the connection-test site. Counts what it was asked.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace date_server {

struct Fields {
    int year = 2026;
    int month = 12;
    int day = 24;
    int hours = 10;
    int minutes = 0;
    int seconds = 30;
};

class DateServer {
public:
    DateServer() {
        server_.Get("/date", [this](const httplib::Request&, httplib::Response& res) {
            ++dateRequests;
            const std::lock_guard lock(mutex_);
            if (status_ != 200) {
                res.status = status_;
                res.set_content("unavailable", "text/plain");
                return;
            }
            res.set_content(body_, "application/json");
        });
        const auto alive = [this](const httplib::Request&, httplib::Response& res) {
            ++aliveRequests;
            res.set_content("ok", "text/plain");
        };
        server_.Get("/alive", alive);
        server_.Get("/health", alive); // where the build's connection test asks
        setDate(Fields{});
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() before the loop has started would leave it running: wait for it (bounded).
        for (int i = 0; i < 2000 && !server_.is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~DateServer() { stop(); }
    DateServer(const DateServer&) = delete;
    DateServer& operator=(const DateServer&) = delete;

    void stop() {
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }

    void setDate(const Fields& f) {
        setBody(nlohmann::json{{"year", f.year},
                               {"month", f.month},
                               {"day", f.day},
                               {"hours", f.hours},
                               {"minutes", f.minutes},
                               {"seconds", f.seconds}}
                    .dump());
    }
    void setBody(std::string body) {
        const std::lock_guard lock(mutex_);
        body_ = std::move(body);
        status_ = 200;
    }
    void setStatus(int status) {
        const std::lock_guard lock(mutex_);
        status_ = status;
    }

    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    std::atomic<int> dateRequests{0};
    std::atomic<int> aliveRequests{0};

private:
    httplib::Server server_;
    std::mutex mutex_;
    std::string body_;
    int status_ = 200;
    int port_ = 0;
    std::thread thread_;
};

} // namespace date_server
