/*
 * Keeps the player's sign-in state and ids, and passes scores on to a local book on the desktop.
 * The book and the backup identity sit in function-local slots outside the instance. setup takes
 * its own reference to the book, so the book must be in place first, while the identity is read
 * afresh on each request. On other platforms setup leaves signedIn false, which turns the score
 * and leaderboard calls into no-ops.
 */
#include "framework/natives/Leaderboards.hpp"

#include "framework/Core.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "platform/ext/LeaderboardBook.hpp"

#include <chrono>

HALCYON_REGISTER_CLASS(halcyon::Leaderboards, "halcyon.natives::Leaderboards")

namespace halcyon {

namespace {
std::shared_ptr<platform::LeaderboardBook>& bookSlot() {
    static std::shared_ptr<platform::LeaderboardBook> book;
    return book;
}
// Never destroyed: whoever owns the game's services may let go of them during the exit.
std::string& identitySlot() {
    static auto* identity = new std::string();
    return *identity;
}
std::int64_t epochMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
} // namespace

void Leaderboards::setDesktopBook(std::shared_ptr<platform::LeaderboardBook> book) {
    bookSlot() = std::move(book);
}

void Leaderboards::setDesktopIdentity(std::string identity) {
    identitySlot() = std::move(identity);
}

void Leaderboards::setup(const std::string& suiteKey, const std::string& googlePlayClientId) {
    suiteKey_ = suiteKey;
    desktop_ = Core::getInstance().getPlatform() == Core::PLATFORM_DESKTOP;
    signedIn = desktop_;
    // A book set after this point is not picked up until setup runs again. An empty slot is
    // allowed: submitScore then only logs.
    book_ = bookSlot();
    if (desktop_) {
        return;
    }
    // No game-service extension is built for this platform yet: the game runs without one.
    Core::getInstance().print("[Leaderboards] No game service on this platform (client id " +
                              googlePlayClientId + "); ranking stays unavailable.");
}

std::string Leaderboards::getPlayerID() const {
    return desktop_ ? DEFAULT_ID : std::string();
}

std::string Leaderboards::getBackupPlayerID() const {
    // Off the desktop this falls through to getPlayerID, which gives an empty string there.
    return desktop_ ? identitySlot() : getPlayerID();
}

void Leaderboards::showLeaderboards() const {
    if (!signedIn) {
        return;
    }
    Core::getInstance().log(*this, "Show leaderboards UI.");
}

void Leaderboards::submitScore(const std::string& leaderboardId, int score) {
    if (!signedIn) {
        return;
    }
    Core::getInstance().log(*this, "Submitting score for " + leaderboardId + ": " + std::to_string(score));
    if (desktop_ && book_) {
        const auto written = book_->submit(leaderboardId, getPlayerID(), score, epochMs());
        // A failed write is only printed; the score is not kept for another attempt and the caller
        // is not told.
        if (!written.ok()) {
            Core::getInstance().print("[Leaderboards] Could not keep the score: " + written.error());
        }
    }
}

} // namespace halcyon
