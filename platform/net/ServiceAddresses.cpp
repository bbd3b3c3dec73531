/*
 * Supplies service addresses fixed at build time, with local defaults, and redirects URLs to
 * another base by plain text cutting. pathStart() finds the cut for both rebase() and isBaseUrl().
 */
#include "platform/net/ServiceAddresses.hpp"

#ifndef KEYRUSH_DATE_ENDPOINT_URL
#define KEYRUSH_DATE_ENDPOINT_URL "http://127.0.0.1:8642/date"
#endif
#ifndef KEYRUSH_CONNECTION_TEST_URL
#define KEYRUSH_CONNECTION_TEST_URL "http://127.0.0.1:8642/health"
#endif

namespace platform {
namespace {

// Where the path starts: after "scheme://authority", or npos for no scheme.
std::size_t pathStart(std::string_view url) {
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos) {
        return std::string_view::npos;
    }
    const auto path = url.find_first_of("/?#", scheme + 3);
    return path == std::string_view::npos ? url.size() : path;
}

} // namespace

std::string ServiceAddresses::defaultDateEndpointUrl() {
    return KEYRUSH_DATE_ENDPOINT_URL;
}

std::string ServiceAddresses::connectionTestUrl() {
    return KEYRUSH_CONNECTION_TEST_URL;
}

std::string ServiceAddresses::rebase(std::string_view url, std::string_view base) {
    const auto start = pathStart(url);
    if (base.empty() || start == std::string_view::npos) {
        return std::string(url);
    }
    while (!base.empty() && base.back() == '/') {
        base.remove_suffix(1);
    }
    std::string rest(url.substr(start));
    if (rest.empty() || rest.front() != '/') {
        rest.insert(rest.begin(), '/');
    }
    return std::string(base) + rest;
}

bool ServiceAddresses::isBaseUrl(std::string_view url) {
    const bool http = url.rfind("http://", 0) == 0;
    const bool https = url.rfind("https://", 0) == 0;
    if (!http && !https) {
        return false;
    }
    const auto hostStart = url.find("://") + 3;
    const auto hostEnd = pathStart(url);
    if (hostEnd <= hostStart) {
        return false;
    }
    for (const char c : url) {
        if (c <= ' ' || c == 0x7f) {
            return false;
        }
    }
    // A query or fragment is refused because rebase() appends a path after the base.
    return url.find_first_of("?#") == std::string_view::npos;
}

std::string ServiceAddresses::backendKey(std::string configured) {
    // An empty key stays empty, as back() needs a character; "abc1" becomes "abcQ".
    if (!configured.empty()) {
        configured.back() = BACKEND_KEY_REPLACEMENT;
    }
    return configured;
}

} // namespace platform
