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
    // The desktop player's own id for the cloud backup (made once per user in the data
    // directory); the scores stay under DEFAULT_ID.
    static void setDesktopIdentity(std::string identity);

    Leaderboards() = default;

    void setup(const std::string& suiteKey, const std::string& googlePlayClientId);
    [[nodiscard]] std::string getPlayerID() const;
    // The id the cloud backup's account belongs to: the game service's player id, or on the
    // desktop its own identity; empty when there is none.
    [[nodiscard]] std::string getBackupPlayerID() const;
    void showLeaderboards() const;
    void submitScore(const std::string& leaderboardId, int score);

    bool signedIn = false;

private:
    bool desktop_ = false;
    std::string suiteKey_;
    std::shared_ptr<platform::LeaderboardBook> book_;
};

} // namespace halcyon
