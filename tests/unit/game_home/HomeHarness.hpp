#pragma once

// The home screen on a virtual clock: the one game harness with an application object that
// routes the trusted date's hooks to the home screen as the game's does, a held trusted date run
// on that clock, recorded sounds, sample loads, melody notes and log lines.
#include "framework/controllers/EventManager.hpp"
#include "framework/tweens/Animations.hpp"
#include "game/home/HomeScreen.hpp"
#include "game/home/HomeScreenListItem.hpp"
#include "tests/support/GameHarness.hpp"

#include <ctime>

namespace keyrush::testing {

using RecordedSounds = EffectRecorder;
using LoadingPlayer = NoteRecorder;
using VideoNetwork = VideoRecorder;

// The application object as the home screen meets it.
class HomeGame : public halcyon::Game, public HomeEnvironment {
public:
    using Game::Game;
    void onServerDateGot() override {
        if (auto home = currentScreenAs<HomeScreen>()) {
            home->items[0]->onDateGot();
        }
    }
    void onServerDateError() override {
        if (auto home = currentScreenAs<HomeScreen>()) {
            home->items[0]->onDateError();
        }
    }
    void onGameOpen() override { ++gamesOpened; }
    void openSongPlayer() override { ++songPlayersOpened; }
    int gamesOpened = 0;
    int songPlayersOpened = 0;
};

class HomeHarness : public GameHarness<HomeGame> {
protected:
    static constexpr std::int64_t kDay = 86400000;
    static constexpr std::int64_t kHour = 3600000;

    void SetUp() override {
        resetAll();
        HomeScreen::didSet = false;
        recordNotes();
        makeFolder("keyrush-home");
        startFrame();
        halcyon::Core::getInstance().setDebugLevel(halcyon::Core::DEBUG_LEVEL_LOG_ONLY);
        recordSounds();
        loadConfiguration();
        addVideoNetwork();
        countMelodyNotes();
        runDateOnClock();
    }

    static void resetAll() { resetSingletons(); }

    // The shipped configuration with a song player item and changes to its settings; then a
    // fresh saved progress.
    template <class Change = void (*)(nlohmann::ordered_json&)>
    void loadConfiguration(Change change = [](nlohmann::ordered_json&) {}) {
        auto document = shippedDocument();
        document["settings"]["items"].push_back({{"id", "songPlayer"},
                                                 {"name", "Song Player"},
                                                 {"price", {{"currency", "video"}, {"value", 3}}}});
        change(document["settings"]);
        loadDocument(document);
        if (HasFatalFailure()) {
            return;
        }
        openProgress([] { return 0.5; });
    }

    std::shared_ptr<HomeScreen> openHome() {
        halcyon::NavigationController::getInstance().switchScreen<HomeScreen>();
        frames(30); // bars and the first-visit fade finish
        return std::dynamic_pointer_cast<HomeScreen>(
            halcyon::NavigationController::getInstance().currentScreen());
    }

    // 2026-12-24 10:00:30 UTC.
    static constexpr std::int64_t kTenOhOhThirty = 1798106430000LL;

    std::shared_ptr<LoadingPlayer>& player = notePlayer;
};

} // namespace keyrush::testing
