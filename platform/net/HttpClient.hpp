#pragma once

#include "platform/core/FrameLoop.hpp"
#include "platform/net/HttpHandle.hpp"
#include "platform/net/HttpRequest.hpp"
#include "platform/net/HttpResult.hpp"
#include "platform/net/HttpSettings.hpp"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

// HTTP and HTTPS requests on libcurl's multi interface, moved on by step() once per frame
// on the main thread; callbacks run from step(). Certificates are always verified, only
// http and https are spoken (redirects included), and a cancelled request never calls back.
class HttpClient {
public:
    using Callback = std::function<void(const HttpResult&)>;
    using Headers = std::vector<std::pair<std::string, std::string>>;

    explicit HttpClient(HttpSettings settings = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpHandle getText(std::string url, Callback callback, Headers headers = {});
    HttpHandle getBytes(std::string url, Callback callback, Headers headers = {});
    // The body is sent as application/json.
    HttpHandle postJson(std::string url, std::string json, Headers headers, Callback callback);
    HttpHandle putJson(std::string url, std::string json, Headers headers, Callback callback);
    HttpHandle send(HttpRequest request, Callback callback);

    // True if the request was still running; its callback will never run.
    bool cancel(HttpHandle handle);
    void cancelAll();
    [[nodiscard]] bool isPending(HttpHandle handle) const;
    [[nodiscard]] std::size_t pendingCount() const { return transfers_.size(); }

    // Moves transfers on without blocking and delivers those that finished.
    void step();
    // Blocks until there is network activity or maxMs pass (tools and tests without frames).
    void wait(int maxMs);
    // Headless runs: blocks until every request in flight has its answer (delivered by the
    // next step()) or has been in flight for maxAgeMs of real time, so answers land on the
    // same frame run after run whatever the machine's speed.
    void settle(int maxAgeMs);
    void install(FrameLoop& loop);

private:
    struct Transfer;
    struct MultiCleanup {
        void operator()(void* multi) const;
    };

    void finish(std::uint64_t id, HttpResult result);
    // Moves transfers on and notes those that finished in finished_, delivering nothing.
    void collect();

    HttpSettings settings_;
    std::unique_ptr<void, MultiCleanup> multi_;
    std::unordered_map<std::uint64_t, std::unique_ptr<Transfer>> transfers_;
    std::vector<std::pair<std::uint64_t, int>> finished_; // done, not yet delivered; reused
    std::uint64_t nextId_ = 1;
};

} // namespace platform
