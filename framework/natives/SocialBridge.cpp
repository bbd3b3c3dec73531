/*
 * Sends shares to a folder together with a picture of the stage, and opens web pages through the
 * browser service. Both services wait in a static slot until setup copies them, so
 * setDesktopServices has to run before setup. share and launchTwitter meet in shareWithSnapshot,
 * while the profile, rating and URL actions go straight to the browser. A missing service makes
 * the matching action do nothing beyond its log line.
 */
#include "framework/natives/SocialBridge.hpp"

#include "framework/Core.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "platform/display/Snapshot.hpp"
#include "platform/display/Stage.hpp"
#include "platform/ext/Browser.hpp"
#include "platform/ext/ShareFolder.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

HALCYON_REGISTER_CLASS(halcyon::SocialBridge, "halcyon.natives::SocialBridge")

namespace halcyon {

namespace {
struct DesktopServices {
    std::shared_ptr<platform::ShareFolder> shares;
    std::shared_ptr<platform::Browser> browser;
};
DesktopServices& servicesSlot() {
    static DesktopServices services;
    return services;
}

// Local time to the second plus three digits of milliseconds, so that shares made within the same
// second still get different stamps. The milliseconds are zero-padded (7 becomes 007), which keeps
// stamps of equal length and in time order when sorted as text, as long as the local clock does
// not step back.
std::string stamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    char withMs[40];
    std::snprintf(withMs, sizeof withMs, "%s-%03lld", text, static_cast<long long>(ms));
    return withMs;
}

// A user name is one path segment of the profile address: anything else is escaped.
std::string escapePathSegment(const std::string& text) {
    std::string escaped;
    // The bytes are read as unsigned because std::isalnum is undefined for negative values, which
    // a plain char can hold for non-ASCII text. UTF-8 letters are thus escaped byte by byte. For
    // example, "a b/c" becomes "a%20b%2Fc", so a slash cannot start a new path segment.
    for (const unsigned char c : text) {
        if (std::isalnum(c) != 0 || c == '_' || c == '-' || c == '.') {
            escaped += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hex digits and the terminating zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            escaped += hex;
        }
    }
    return escaped;
}
} // namespace

void SocialBridge::setDesktopServices(std::shared_ptr<platform::ShareFolder> shares,
                                      std::shared_ptr<platform::Browser> browser) {
    servicesSlot() = {std::move(shares), std::move(browser)};
}

void SocialBridge::setup(const std::string& suiteKey, const std::string& storeUrl,
                         const std::string& twitterUsername, const std::string& storeId) {
    suiteKey_ = suiteKey;
    storeUrl_ = storeUrl;
    twitterUsername_ = twitterUsername;
    storeId_ = storeId;
    shares_ = servicesSlot().shares;
    browser_ = servicesSlot().browser;
}

void SocialBridge::shareWithSnapshot(const std::string& text, const std::string& link) {
    if (!shares_) {
        return;
    }
    // Without a stage the picture stays default-constructed and the share still goes ahead with
    // the text and link.
    platform::PixelImage picture;
    if (const auto& stage = Core::getInstance().stage()) {
        picture = platform::Snapshot::ofStage(*stage);
    }
    const auto shared = shares_->share(picture, text, link, stamp());
    if (shared.ok()) {
        // Updated on success only, so after a failure it still names the previous share.
        lastSharedPicture_ = shared.value().picture.string();
        Core::getInstance().print("[SocialBridge] Shared to " + lastSharedPicture_ + " and " +
                                  shared.value().text.string());
    } else {
        Core::getInstance().print("[SocialBridge] Could not share: " + shared.error());
    }
}

void SocialBridge::share(const std::string& text) {
    Core::getInstance().log(*this, "Sharing content: " + text);
    shareWithSnapshot(text, storeUrl_);
}

void SocialBridge::launchTwitter(const std::string& text) {
    Core::getInstance().log(*this, "Sharing content on twitter: " + text);
    if (Core::getInstance().getPlatform() == Core::PLATFORM_IOS) {
        shareWithSnapshot(text, storeUrl_);
    } else {
        // Outside iOS the message travels in the link argument, joined to the store address by a
        // space, and the text argument stays empty.
        shareWithSnapshot("", text + " " + storeUrl_);
    }
}

void SocialBridge::openTwitterProfile(const std::string& name) {
    Core::getInstance().log(*this, "Opening twitter profile: " + name);
    if (browser_) {
        browser_->open(std::string(TWITTER_WEB) + escapePathSegment(name));
    }
}

void SocialBridge::openRateDialog() {
    Core::getInstance().log(*this, "Opening rate dialog!");
    // The desktop has no rating prompt: the game's store page stands in for it.
    if (browser_ && !storeUrl_.empty()) {
        browser_->open(storeUrl_);
    }
}

void SocialBridge::openURL(const std::string& url) {
    Core::getInstance().log(*this, "Opening " + url);
    // The page is opened inside this condition; a false result leads to the message below.
    if (browser_ && !browser_->open(url)) {
        Core::getInstance().print("[SocialBridge] Not a web address: " + url);
    }
}

} // namespace halcyon
