#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct HttpRequest {
    enum class Method : std::uint8_t { Get, Post, Put };

    Method method = Method::Get;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// Names one request so it can be cancelled; 0 names nothing.
struct HttpHandle {
    std::uint64_t id = 0;
    [[nodiscard]] bool valid() const { return id != 0; }
    friend bool operator==(HttpHandle, HttpHandle) = default;
};

struct HttpSettings {
    long connectTimeoutMs = 10000;
    long timeoutMs = 30000; // the whole request
    std::uint64_t maxResponseBytes = 64ULL * 1024 * 1024;
    std::string caBundle; // certificate file; empty uses the system's
    std::string userAgent = "KeyRush/0.1";
};

} // namespace platform
