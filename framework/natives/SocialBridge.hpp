#pragma once

#include "framework/utils/Object.hpp"
#include "framework/utils/Singleton.hpp"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class Browser;
class ShareFolder;
} // namespace platform

namespace halcyon {

// Sharing with a picture of the screen, the game's Twitter profile and the store's rating
// prompt. The desktop writes shares into the pictures folder and opens pages in the browser.
class SocialBridge : public Object, public Singleton<SocialBridge> {
public:
    static constexpr const char* TWITTER_WEB = "https://twitter.com/";

    static void setDesktopServices(std::shared_ptr<platform::ShareFolder> shares,
                                   std::shared_ptr<platform::Browser> browser);

    SocialBridge() = default;

    void setup(const std::string& suiteKey, const std::string& storeUrl, const std::string& twitterUsername,
               const std::string& storeId);
    void share(const std::string& text);
    void launchTwitter(const std::string& text);
    void openTwitterProfile(const std::string& name);
    void openRateDialog();
    // Any web address (a promotion's link) with the system's handler.
    void openURL(const std::string& url);

    // Where the last share went (the desktop's picture), empty before the first.
    [[nodiscard]] const std::string& lastSharedPicture() const { return lastSharedPicture_; }

private:
    void shareWithSnapshot(const std::string& text, const std::string& link);

    std::string suiteKey_;
    std::string storeUrl_;
    std::string twitterUsername_;
    std::string storeId_;
    std::string lastSharedPicture_;
    std::shared_ptr<platform::ShareFolder> shares_;
    std::shared_ptr<platform::Browser> browser_;
};

} // namespace halcyon
