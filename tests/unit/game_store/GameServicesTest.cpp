#include "game/main/GameServices.hpp"
#include "framework/Core.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/dialogs/AlertDialog.hpp"
#include "framework/display/dialogs/TwoWayChoiceDialog.hpp"
#include "framework/display/ui/AlertIcon.hpp"
#include "framework/templates/Game.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "game/appdata/AppData.hpp"
#include "game/progress/PersistentData.hpp"
#include "platform/display/PictureLibrary.hpp"
#include "platform/display/Stage.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace keyrush {
namespace {

namespace fs = std::filesystem;

class GameServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        halcyon::SingletonRegistry::instance().resetAll();
        platform::PictureLibrary::getInstance().setDirectory(std::string(KEYRUSH_SOURCE_DIR) +
                                                             "/assets/library");
        halcyon::CoreContext context;
        context.stage = std::make_shared<platform::Stage>();
        context.osDescription = "Linux 6.1.0 x86_64";
        game = std::make_shared<halcyon::Game>(std::move(context));
        dir = fs::temp_directory_path() / ("keyrush-services-" + std::to_string(::getpid()));
        fs::remove_all(dir);
    }
    void TearDown() override {
        game.reset();
        halcyon::SingletonRegistry::instance().resetAll();
        fs::remove_all(dir);
    }
    static std::vector<std::shared_ptr<halcyon::AlertDialog>> alerts() {
        std::vector<std::shared_ptr<halcyon::AlertDialog>> found;
        if (auto alert =
                halcyon::StageUIController::getInstance().findComponentByClass<halcyon::AlertDialog>()) {
            found.push_back(alert);
        }
        return found;
    }

    std::shared_ptr<halcyon::Game> game;
    fs::path dir;
};

TEST_F(GameServicesTest, AFailedSaveShowsTheStorageAlertOnceWhileItIsUp) {
    GameServices services(GameServices::Desktop{dir});
    services.onSaveFailed("disk full");
    services.onSaveFailed("disk full again");
    auto shown = alerts();
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0]->txtTitle->text(), "ERROR!");
    EXPECT_EQ(shown[0]->txtMessage->text(),
              "IT WASN'T POSSIBLE TO SAVE YOUR GAME PROGRESS BECAUSE YOUR STORAGE IS ALMOST FULL!");
    halcyon::StageUIController::getInstance().removeAllDialogs();
    services.onSaveFailed("still full");
    EXPECT_EQ(alerts().size(), 1U);
}

TEST_F(GameServicesTest, TheNotesOfferAsksWithTheConfiguredNotesAndColour) {
    std::ifstream in(PROGRESS_FIXTURE);
    std::stringstream text;
    text << in.rdbuf();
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
    fs::create_directories(dir);
    std::ofstream(dir / "blocked") << "a file where the folder should be";
    auto services = std::make_shared<GameServices>(GameServices::Desktop{dir});
    PersistentData::Environment environment;
    environment.storeFile = dir / "blocked" / "AppData.db";
    environment.services = services;
    PersistentData::setEnvironment(environment);
    PersistentData::getInstance().earnCoins(5);
    ASSERT_EQ(alerts().size(), 1U);
    EXPECT_EQ(alerts()[0]->txtTitle->text(), "ERROR!");
}

} // namespace
} // namespace keyrush
