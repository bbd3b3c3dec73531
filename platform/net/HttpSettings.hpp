#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct HttpSettings {
    long connectTimeoutMs = 10000;
    long timeoutMs = 30000; // the whole request
    std::uint64_t maxResponseBytes = 64ULL * 1024 * 1024;
    std::string caBundle; // certificate file; empty uses the system's
    std::string userAgent = "KeyRush/0.1";
    // Development: every request goes to this base instead of its own scheme, host and
    // port (ServiceAddresses::rebase), so a test's own server answers every service.
    std::string serviceBaseUrl;
};

} // namespace platform
