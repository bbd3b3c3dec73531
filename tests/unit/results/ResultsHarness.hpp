#pragma once

// The results screen in the menu frame on a virtual clock, with the interface sounds, the ads'
// cache requests, the desktop leaderboard book and share folder recorded, and an application
// stand-in that counts where the buttons lead.
#include "framework/natives/Leaderboards.hpp"
#include "framework/natives/SocialBridge.hpp"
#include "game/music/Song.hpp"
#include "game/music/TileSequence.hpp"
#include "game/results/GameOverScreen.hpp"
#include "game/sound/ChosenGame.hpp"
#include "game/sound/Store.hpp"
#include "platform/ext/LeaderboardBook.hpp"
#include "platform/ext/ShareFolder.hpp"
#include "tests/unit/game_menus/MenuHarness.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace keyrush::testing {

using RecordedSounds = EffectRecorder;

class CountingNetwork : public halcyon::AdNetworkAdapter {
public:
    CountingNetwork()
        : AdNetworkAdapter("Counting") {}
    void cacheInterstitial() override { ++interstitialCaches; }
    void cacheRewardedVideo() override { ++videoCaches; }
    void showInterstitial() override { ++interstitialsShown; }
    int interstitialCaches = 0;
    int videoCaches = 0;
    int interstitialsShown = 0;
};

class RecordedResults : public ResultsEnvironment {
public:
    void onGameOpen() override { ++gamesOpened; }
    void openHomeScreen() override { ++homeOpened; }
    void onGameBooked(const GameBooking& booking) override { bookings.push_back(booking); }
    int gamesOpened = 0;
    int homeOpened = 0;
    std::vector<GameBooking> bookings;
};

class ResultsHarness : public MenuHarness {
protected:
    void SetUp() override {
        MenuHarness::SetUp();
        application = RecordedResults{};
        sounds = std::make_shared<RecordedSounds>(); // fresh for every set-up, also within one test
        recordSounds();
        book = std::make_shared<platform::LeaderboardBook>(dir_);
        halcyon::Leaderboards::setDesktopBook(book);
        halcyon::Leaderboards::getInstance().setup("key", "client");
        halcyon::SocialBridge::setDesktopServices(std::make_shared<platform::ShareFolder>(dir_ / "Pictures"),
                                                  nullptr);
        halcyon::SocialBridge::getInstance().setup("key", "https://example.org/keyrush", "keyrush", "000");
        ads = std::make_shared<CountingNetwork>();
        halcyon::AdManager::getInstance().addNetwork(ads);
    }

    void TearDown() override {
        halcyon::Leaderboards::setDesktopBook(nullptr);
        halcyon::SocialBridge::setDesktopServices(nullptr, nullptr);
        MenuHarness::TearDown();
    }

    static Store& store() { return Store::getInstance(); }
    static std::shared_ptr<Song> song(const std::string& name) {
        return AppData::getInstance().findSongByName(name);
    }
    static std::shared_ptr<SongStatus> status(const std::string& name) {
        return progress().getSongStatus(name, progress().selectedInstrumentId());
    }

    // A game of the start song just ended with these values; with `selected`, the song was
    // chosen in this launch, so its tiles are in the store.
    void gameEnded(int score, int stars, int coins, bool selected = true) {
        auto& s = store();
        s.setChosenGame(std::make_shared<const ChosenGame>(
            ChosenGame{song("Ode to Joy"), selected ? std::make_shared<TileSequence>() : nullptr}));
        s.gameScore = score;
        s.gameStars = stars;
        s.gameCoins = coins;
    }

    // Switches to the results as the game screen does, with the recording application.
    std::shared_ptr<GameOverScreen> enter() {
        halcyon::ScreenClass results{typeid(GameOverScreen), [this] {
                                         return std::shared_ptr<halcyon::Screen>(
                                             std::make_shared<GameOverScreen>(application));
                                     }};
        halcyon::NavigationController::getInstance().switchScreen(results);
        return std::dynamic_pointer_cast<GameOverScreen>(
            halcyon::NavigationController::getInstance().currentScreen());
    }

    // Frames until the booking is done and the button bar has arrived.
    static constexpr int UNTIL_BUTTONS = 2 * 60 + 40;

    [[nodiscard]] nlohmann::json board(const std::optional<std::string>& id) const {
        const auto all = book->read();
        if (!id || !all.contains(*id)) {
            return nullptr;
        }
        return all[*id][halcyon::Leaderboards::DEFAULT_ID];
    }

    std::shared_ptr<platform::LeaderboardBook> book;
    std::shared_ptr<CountingNetwork> ads;
    RecordedResults application;
};

} // namespace keyrush::testing
