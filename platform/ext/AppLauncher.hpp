#pragma once

#include "platform/ext/Browser.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Opening another application. A desktop cannot start a phone app, so this logs the
// request and opens the app's store page in the browser instead.
class AppLauncher {
public:
    using Log = std::function<void(const std::string&)>;

    explicit AppLauncher(const Browser& browser, Log log = {});

    // True when the store page was opened.
    bool openApplication(std::string_view appId, std::string_view storeUrl) const;

private:
    const Browser& browser_;
    Log log_;
};

} // namespace platform
