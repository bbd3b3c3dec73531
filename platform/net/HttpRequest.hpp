/*
 * Describes one request for HttpClient::send(), which sends the body for Post and Put but not for
 * Get.
 */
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

} // namespace platform
