/*
 * Logs a request to open an application, then tries its store page in the browser and logs again
 * if that fails.
 */
#include "platform/ext/AppLauncher.hpp"

#include <cstdio>

namespace platform {

// The browser is held by reference and must outlive this object. An empty log falls back to
// stderr.
AppLauncher::AppLauncher(const Browser& browser, Log log)
    : browser_(browser)
    , log_(log ? std::move(log)
               : Log([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); })) {}

bool AppLauncher::openApplication(std::string_view appId, std::string_view storeUrl) const {
    log_("[AppLauncher] Cannot open application " + std::string(appId) +
         " on the desktop; opening its store page " + std::string(storeUrl));
    const bool opened = browser_.open(storeUrl);
    if (!opened) {
        log_("[AppLauncher] Store page not opened: " + std::string(storeUrl));
    }
    return opened;
}

} // namespace platform
