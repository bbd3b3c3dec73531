#pragma once

#include "framework/utils/Object.hpp"
#include "framework/utils/Singleton.hpp"

#include <memory>
#include <string>

namespace platform {
class LeaderboardBook;
}

namespace halcyon {

// The game service: sign-in, the player id for the cloud backup and score submission.
// On the desktop the player counts as signed in and scores go to a local book.
class Leaderboards : public Object, public Singleton<Leaderboards> {
public:
    static constexpr const char* DEFAULT_ID = "XXXXXXXXX";

    // Where the desktop keeps submitted scores; set before setup.
    static void setDesktopBook(std::shared_ptr<platform::LeaderboardBook> book);

    Leaderboards() = default;

    void setup(const std::string& suiteKey, const std::string& googlePlayClientId);
    [[nodiscard]] std::string getPlayerID() const;
    void showLeaderboards() const;
    void submitScore(const std::string& leaderboardId, int score);

    bool signedIn = false;

private:
    bool desktop_ = false;
    std::string suiteKey_;
    std::shared_ptr<platform::LeaderboardBook> book_;
};

} // namespace halcyon
