// The application object's answer to the store's notes offer, as the program wires it: the
// results of a counted game whose slot is the offer open the question with the configured
// notes; yes plays the video at the offer's location and its reward pays the notes, no plays
// nothing and pays nothing.
#include "framework/display/dialogs/AlertDialog.hpp"
#include "framework/display/dialogs/TwoWayChoiceDialog.hpp"
#include "framework/natives/ads/AdManager.hpp"
#include "game/appdata/AppData.hpp"
#include "game/config/AdLocations.hpp"
#include "game/main/Main.hpp"
#include "game/music/Song.hpp"
#include "game/music/TileSequence.hpp"
#include "game/progress/PersistentData.hpp"
#include "game/results/GameOverScreen.hpp"
#include "game/sound/ChosenGame.hpp"
#include "game/sound/Store.hpp"
#include "tests/support/GameHarness.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keyrush {
namespace {

class NotesOfferTest : public testing::GameHarness<Main> {
protected:
    void SetUp() override {
        makeFolder("keyrush-notes-offer");
        videoLocations.clear();
        Main::Options options;
        options.installDir = KEYRUSH_SOURCE_DIR;
        options.dataDir = dir_;
        options.clock = &clock;
        options.reportAdd = [this](const std::string& key, const nlohmann::json& entry) {
            if (key == "videoRewards") {
                videoLocations.push_back(entry.value("location", ""));
            }
        };
        startFrame(testing::FrameOptions{}, options);
        recordSounds();
        recordNotes();
        addVideoNetwork();
        setVideoReady(true);
        loadDocument(shippedDocument());
        // Where the title screen hands over once the catalogue is read: the saved progress, and
        // with it the store and its hooks.
        game->openSavedProgress();
    }

    // A game of the start song lost with a score under the song's best, so it counts, on the
    // turn of the notes offer; the results then count it up and book it.
    std::shared_ptr<GameOverScreen> loseACountedGame() {
        auto& store = Store::getInstance();
        const auto song = AppData::getInstance().findSongByName("Ode to Joy");
        store.setChosenGame(
            std::make_shared<const ChosenGame>(ChosenGame{song, std::make_shared<TileSequence>()}));
        progress().setSongStatus(500, 2, song->name, progress().selectedInstrumentId());
        store.gameScore = 80;
        store.shouldDisplayNotesPromo = true;
        store.setInterstitialCount(1);
        game->onGameLost();
        auto results = std::dynamic_pointer_cast<GameOverScreen>(
            halcyon::NavigationController::getInstance().currentScreen());
        for (int i = 0; i < 600 && results && !results->isBooked(); ++i) {
            frames(1);
        }
        frames(30); // the question's entry
        return results;
    }

    std::vector<std::string> videoLocations;
};

TEST_F(NotesOfferTest, TheResultsAskWithTheConfiguredNotesAndTheAnswerDecidesTheVideo) {
    struct Case {
        const char* label;
        bool accept;
        int videosShown;
        std::vector<std::string> rewardedAt;
        bool notesPaid;
    };
    const Case cases[] = {
        {"yes", true, 1, {Main::AD_LOCATION_GAME_OVER_NOTES}, true},
        {"no", false, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (&c != &cases[0]) {
            TearDown();
            SetUp();
        }
        const auto results = loseACountedGame();
        ASSERT_NE(results, nullptr);
        ASSERT_TRUE(results->isBooked());
        const auto& appData = AppData::getInstance();
        auto ask = component<halcyon::TwoWayChoiceDialog>();
        ASSERT_NE(ask, nullptr) << "no notes offer after the counted game";
        EXPECT_EQ(ask->txtTitleTwoWayChoice->shownText(), "BONUS!");
        EXPECT_EQ(ask->txtMessageTwoWayChoice->shownText(),
                  "WATCH A VIDEO TO GET " + std::to_string(appData.notesPerVideo) + " EXTRA NOTES FOR FREE?");
        EXPECT_NE(ask->txtMessageTwoWayChoice->text().find(appData.specialColorHighlight), std::string::npos);
        // The slot is spent: an interstitial next time, three counted games on.
        EXPECT_FALSE(Store::getInstance().shouldDisplayNotesPromo);
        EXPECT_EQ(Store::getInstance().interstitialCount(), 3);

        const int notesBefore = progress().playerNotes();
        tap(c.accept ? ask->btnYes : ask->btnNo);
        frames(30);
        EXPECT_EQ(network->shown, c.videosShown);
        if (c.accept) {
            EXPECT_EQ(halcyon::AdManager::getInstance().videoAdLocation,
                      std::optional<std::string>(Main::AD_LOCATION_GAME_OVER_NOTES));
            network->onVideoShowed();
            network->onVideoCompleted();
            frames(30);
            auto thanks = component<halcyon::AlertDialog>();
            ASSERT_NE(thanks, nullptr);
            EXPECT_EQ(thanks->txtTitle->text(), "BONUS NOTES");
        } else {
            EXPECT_EQ(component<halcyon::TwoWayChoiceDialog>(), nullptr);
        }
        EXPECT_EQ(videoLocations, c.rewardedAt);
        EXPECT_EQ(progress().playerNotes(), notesBefore + (c.notesPaid ? appData.notesPerVideo : 0));
    }
}

} // namespace
} // namespace keyrush
