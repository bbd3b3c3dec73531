#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Opens web and mail addresses in the system's browser or mail program. Only http, https
// and mailto addresses are passed on: anything else could start an arbitrary handler.
class Browser {
public:
    // Hands an accepted address to the system; true when that worked.
    using Opener = std::function<bool(const std::string& url)>;

    Browser(); // through SDL_OpenURL
    explicit Browser(Opener opener);

    // False, and nothing opened, for any other scheme or a malformed address.
    bool open(std::string_view url) const;
    [[nodiscard]] static bool isAllowed(std::string_view url);

private:
    Opener opener_;
};

} // namespace platform
