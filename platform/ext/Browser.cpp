/*
 * Checks an address against the accepted schemes and passes it to the opener only if it fits; the
 * default opener is SDL_OpenURL.
 */
#include "platform/ext/Browser.hpp"

#include <SDL.h>

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // tolower needs a non-negative value, hence the casts for bytes above 0x7F.
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

Browser::Browser()
    : opener_([](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; }) {}

Browser::Browser(Opener opener)
    : opener_(std::move(opener)) {}

bool Browser::isAllowed(std::string_view url) {
    // No spaces or control characters: an address is one token.
    if (std::ranges::any_of(url, [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; })) {
        return false;
    }
    for (const std::string_view web : {"http://", "https://"}) {
        if (startsWithNoCase(url, web)) {
            const std::string_view rest = url.substr(web.size());
            return !rest.empty() && rest.front() != '/';
        }
    }
    // The prefix is 7 characters long, so a bare "mailto:" is refused.
    return startsWithNoCase(url, "mailto:") && url.size() > 7;
}

bool Browser::open(std::string_view url) const {
    if (!isAllowed(url)) {
        return false;
    }
    return opener_(std::string(url));
}

} // namespace platform
