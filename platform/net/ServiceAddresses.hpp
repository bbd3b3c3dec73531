#pragma once

#include <string>
#include <string_view>

namespace platform {

// The addresses of the game's remote services that are not in its configuration, and the
// development redirection of every service address to one base (--service-base-url).
class ServiceAddresses {
public:
    // The date endpoint used before any configuration is read (the first fetch at start).
    [[nodiscard]] static std::string defaultDateEndpointUrl();
    // A site that is always reachable, to tell a failed endpoint from a missing connection.
    // Set at build time (KEYRUSH_CONNECTION_TEST_URL); the default is the reference
    // server's health address, an operator's build names a public site.
    [[nodiscard]] static std::string connectionTestUrl();

    // The url with its scheme, host and port replaced by base (which may add a path
    // prefix): rebase("http://127.0.0.1:8642/date", "http://127.0.0.1:5000") gives
    // "http://127.0.0.1:5000/date". An empty base keeps the url.
    [[nodiscard]] static std::string rebase(std::string_view url, std::string_view base);
    // True for "http://host[:port][/path]" or https.
    [[nodiscard]] static bool isBaseUrl(std::string_view url);

    // The backup service's keys are the configured ones with their last character replaced
    // by this one; the reference server derives the same from a configuration.
    static constexpr char BACKEND_KEY_REPLACEMENT = 'Q';
    [[nodiscard]] static std::string backendKey(std::string configured);
};

} // namespace platform
