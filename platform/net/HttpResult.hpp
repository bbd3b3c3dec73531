#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// How an HTTP request ended. A request that reached the server always carries its status;
// a status outside 200-299 is an HttpError (a 404 is that, not a success with a body).
// TransportError means no answer at all: refused, unresolvable, timed out, bad certificate.
struct HttpResult {
    enum class Outcome : std::uint8_t { Success, HttpError, TransportError };

    Outcome outcome = Outcome::TransportError;
    long status = 0;     // 0 when no answer came
    std::string body;    // the answer's bytes, as they came
    std::string message; // what went wrong, empty on success

    [[nodiscard]] bool ok() const { return outcome == Outcome::Success; }
    [[nodiscard]] std::vector<std::uint8_t> bytes() const { return {body.begin(), body.end()}; }
};

} // namespace platform
