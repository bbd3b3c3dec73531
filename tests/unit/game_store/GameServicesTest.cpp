/*
 * Checks that a failed save and the offer of extra notes reach the player as dialogs on the stage.
 * Two tests call GameServices directly; the third lets PersistentData fail to write, so the error
 * has to travel through the services in its environment. The dialogs are looked up through the
 * StageUIController singleton, so the frame started in SetUp has to be running first.
 */
#include "game/main/GameServices.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/dialogs/AlertDialog.hpp"
#include "framework/display/dialogs/TwoWayChoiceDialog.hpp"
#include "framework/display/ui/AlertIcon.hpp"
#include "game/appdata/AppData.hpp"
#include "game/progress/PersistentData.hpp"
#include "tests/support/GameHarness.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace keyrush {
namespace {

namespace fs = std::filesystem;

class GameServicesTest : public testing::GameHarness<> {
protected:
    void SetUp() override {
        makeFolder("keyrush-services");
        startFrame(testing::FrameOptions::withoutFrames());
    }
    static std::vector<std::shared_ptr<halcyon::AlertDialog>> alerts() {
        std::vector<std::shared_ptr<halcyon::AlertDialog>> found;
        if (auto alert =
                halcyon::StageUIController::getInstance().findComponentByClass<halcyon::AlertDialog>()) {
            found.push_back(alert);
        }
        return found;
    }
};

TEST_F(GameServicesTest, AFailedSaveShowsTheStorageAlertOnceWhileItIsUp) {
    GameServices services(GameServices::Desktop{dir_});
    services.onSaveFailed("disk full");
    services.onSaveFailed("disk full again");
    auto shown = alerts();
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0]->txtTitle->text(), "ERROR!");
    // The reason given to onSaveFailed does not appear in the text; the player sees this fixed
    // message.
    EXPECT_EQ(shown[0]->txtMessage->text(),
              "IT WASN'T POSSIBLE TO SAVE YOUR GAME PROGRESS BECAUSE YOUR STORAGE IS ALMOST FULL!");
    // With the first alert gone, the next failure must open a new one: repeats are held back just
    // while an alert is up.
    halcyon::StageUIController::getInstance().removeAllDialogs();
    services.onSaveFailed("still full");
    EXPECT_EQ(alerts().size(), 1U);
}

TEST_F(GameServicesTest, TheNotesOfferAsksWithTheConfiguredNotesAndColour) {
    std::ifstream in(PROGRESS_FIXTURE);
    std::stringstream text;
    text << in.rdbuf();
    // The message takes its number of notes from AppData, so the document is loaded before the
    // offer is made.
    ASSERT_TRUE(AppData::getInstance().loadDocumentText(text.str()).ok());
    GameServices::offerNotesVideo();
    auto ask = halcyon::StageUIController::getInstance().findComponentByClass<halcyon::TwoWayChoiceDialog>();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->txtTitleTwoWayChoice->shownText(), "BONUS!");
    EXPECT_EQ(ask->txtMessageTwoWayChoice->shownText(), "WATCH A VIDEO TO GET 10 EXTRA NOTES FOR FREE?");
    EXPECT_EQ(ask->icon->frame(), halcyon::AlertIcon::TYPE_VIDEO);
}

TEST_F(GameServicesTest, ProgressThatCannotBeSavedReachesThePlayerAsTheAlert) {
    std::ifstream in(PROGRESS_FIXTURE);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_TRUE(AppData::getInstance().loadDocumentText(text.str()).ok());
    fs::create_directories(dir_);
    // The store's parent path is a regular file, so the save fails whatever the user's permissions
    // are. The temporary stream closes at the end of the statement, leaving the file in place
    // before the save is tried.
    std::ofstream(dir_ / "blocked") << "a file where the folder should be";
    auto services = std::make_shared<GameServices>(GameServices::Desktop{dir_});
    PersistentData::Environment environment;
    environment.storeFile = dir_ / "blocked" / "AppData.db";
    environment.services = services;
    // Set before the coins are earned, so that the save uses the blocked path and reports to these
    // services.
    PersistentData::setEnvironment(environment);
    // No save is requested and no frame is run: earning coins must itself try the write and raise
    // the alert before it returns.
    PersistentData::getInstance().earnCoins(5);
    ASSERT_EQ(alerts().size(), 1U);
    EXPECT_EQ(alerts()[0]->txtTitle->text(), "ERROR!");
}

} // namespace
} // namespace keyrush
