// The settings screen on a virtual clock with the shipped configuration: rows by configuration,
// the version button's taps, the sound and notification switches, statistics, restore.
#include "tests/unit/game_menus/MenuHarness.hpp"

#include "framework/display/dialogs/AlertDialog.hpp"
#include "framework/display/dialogs/LoadingDialog.hpp"
#include "framework/display/dialogs/TwoWayChoiceDialog.hpp"
#include "framework/natives/Backendless.hpp"
#include "framework/natives/Leaderboards.hpp"
#include "framework/natives/Notifications.hpp"
#include "framework/natives/SocialBridge.hpp"
#include "framework/natives/media/AudioPool.hpp"
#include "framework/natives/media/EffectOutput.hpp"
#include "game/config/UISounds.hpp"
#include "game/settings/PlayerInfoDialog.hpp"
#include "game/settings/SettingsScreen.hpp"
#include "game/sound/Store.hpp"
#include "game/sound/UISongController.hpp"
#include "platform/ext/Browser.hpp"
#include "platform/net/HttpClient.hpp"

#include <httplib.h>

#include <mutex>
#include <thread>

// Registers the harness's FirstMenuScreen under the home screen's class name, so code that creates
// the home screen by that name gets this one. The share test relies on it when it checks which
// screen is current.
HALCYON_REGISTER_CREATABLE_CLASS(keyrush::testing::FirstMenuScreen, halcyon::Screen,
                                 "keyrush.display.screens.menus::HomeScreen")

namespace keyrush::testing {
namespace {

using Row = SettingsListItem;

// What the interface sounds and the menu melody asked to play.
class HeardOutput : public halcyon::EffectOutput {
public:
    bool preload(std::string_view) override { return true; }
    bool play(std::string_view path, double, Completion) override {
        // Keeps the path only; the completion is never called, so nothing here learns that a sound
        // has ended.
        heard.emplace_back(path);
        return true;
    }
    // Tells the melody's notes from interface sounds by the start of their path. The total covers
    // everything since the fixture was made, a restart inside a test included, so tests compare it
    // with an earlier value.
    [[nodiscard]] int melodyNotes() const {
        return static_cast<int>(std::count_if(
            heard.begin(), heard.end(), [](const std::string& p) { return p.starts_with("instruments/"); }));
    }
    std::vector<std::string> heard;
};

// Adds to the menu harness what the settings rows need: a recorded sound output, the real menu
// melody and signed-in services. Tests open the screen, tap rows by type and read the labels,
// dialogs and sounds that follow. The test runs the frames itself, so a tap's result is read after
// some have passed.
class SettingsScreenTest : public MenuHarness {
protected:
    void SetUp() override {
        // The output is in place before the harness starts up and is removed after it has shut
        // down, so sounds from either phase are recorded too.
        halcyon::AudioPool::setOutput(output);
        MenuHarness::SetUp();
        halcyon::Core::getInstance().setSoundEffects(halcyon::AudioPool::getShared());
        useRealMelody();
        signIn();
    }
    void TearDown() override {
        MenuHarness::TearDown();
        halcyon::AudioPool::setOutput(nullptr);
    }
    // The melody as the game plays it: heard only while sounds are on.
    void useRealMelody() {
        auto melody = std::make_shared<UISongController>(AppData::getInstance().uiSong);
        // Replaces the hook with which the menu asks for a note. The lambda owns the controller,
        // so the melody lives as long as the hook does.
        MenuBarLinks::getInstance().playMenuNote = [melody] {
            melody->playNote();
        };
    }
    // Puts the services in the state where the notification and restore rows can act. The test for
    // the opposite state clears authorized and signedIn before it opens the screen.
    static void signIn() {
        auto& boards = halcyon::Leaderboards::getInstance();
        boards.setup("suite", "client");
        halcyon::Notifications::getInstance().authorized = true;
    }
    std::shared_ptr<SettingsScreen> openSettings() { return open<SettingsScreen>(); }

    // Taps a row's button, the list moved so the row is on screen.
    void tapRow(const std::shared_ptr<SettingsScreen>& screen, std::string_view type) {
        auto row = screen->list->rowOfType(type);
        ASSERT_TRUE(row) << type;
        const double rowTop = row->boundsIn(nullptr).y;
        // A row whose top lies below 700 is brought to 300 by moving the whole list: a top of 900
        // shifts the list up by 600. Rows further up are tapped where they are.
        if (rowTop > 700.0) {
            screen->list->setY(screen->list->y() - (rowTop - 300.0));
        }
        tap(row->button);
        frames(20);
    }
    [[nodiscard]] static std::vector<std::string> kinds(const SettingsScreen& screen) {
        std::vector<std::string> shown;
        // The list has a fixed number of slots and hides those it does not need, so the visible
        // ones are collected, in slot order.
        for (int i = 0; i < SettingsList::SLOTS; ++i) {
            if (const auto row = screen.list->slot(i); row->visible()) {
                shown.push_back(row->type);
            }
        }
        return shown;
    }
    [[nodiscard]] static std::shared_ptr<halcyon::AlertDialog> alert() {
        return halcyon::StageUIController::getInstance().findComponentByClass<halcyon::AlertDialog>();
    }
    static void closeAlerts() {
        // Ends when no alert is found, so it also clears several alerts and does nothing when
        // there is none.
        while (auto shown = alert()) {
            halcyon::StageUIController::getInstance().removeComponent(shown);
        }
    }

    std::shared_ptr<HeardOutput> output = std::make_shared<HeardOutput>();
};

// The configuration's sharing setup as the desktop game makes it; nothing else is set up.
class SharingSetup : public ServiceSetup {
public:
    void setupSharing(const std::string& nexusId, const std::string& storeUrl,
                      const std::string& twitterUsername, const std::string& storeId) override {
        halcyon::SocialBridge::getInstance().setup(nexusId, storeUrl, twitterUsername, storeId);
    }
};

// The backup service's login on 127.0.0.1 (a free port), answering with the copy a test sets;
// uploads succeed.
class LoginServer {
public:
    // The handlers are registered and the port is bound before the thread starts, so base() has
    // its port once the constructor returns. listen_after_bind blocks until the server is stopped,
    // which is why it needs a thread of its own.
    LoginServer() {
        // The leading wildcard accepts whatever the client puts before the login path.
        server_.Post(".*/users/login", [this](const httplib::Request&, httplib::Response& res) {
            // The handler runs on a server thread while answerWith is called from the test's, so
            // the shared answer is read under the lock.
            const std::lock_guard lock(mutex_);
            res.set_content(answer_, "application/json");
        });
        server_.Put(".*", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{}", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits up to 2000 pauses of a millisecond, about two seconds, for the listener to run, so
        // that the first request does not come too early.
        for (int i = 0; i < 2000 && !server_.is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~LoginServer() {
        // Stopping makes the listening call return; only then can join finish. A thread that is
        // still joinable when destroyed would end the program.
        server_.stop();
        thread_.join();
    }
    // The handlers and the thread hold this, so a copy would leave them pointing at the other
    // object.
    LoginServer(const LoginServer&) = delete;
    LoginServer& operator=(const LoginServer&) = delete;

    // A login answer with a token, holding `copy` as the user object's data when given.
    void answerWith(const std::optional<nlohmann::json>& copy) {
        nlohmann::json answer = {{"user-token", "token"}, {"objectId", "object"}};
        if (copy) {
            // The copy is sent as JSON text inside the answer, not as a nested object, so the
            // client has to parse it a second time.
            answer["data"] = copy->dump();
        }
        const std::lock_guard lock(mutex_);
        answer_ = answer.dump();
    }
    [[nodiscard]] std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    httplib::Server server_;
    std::thread thread_;
    std::mutex mutex_;
    std::string answer_ = "{}";
    int port_ = 0;
};

// The order of the rows is fixed, and a feature that is off closes the gap instead of leaving an
// empty slot. Without the promotion the nine rows become eight, and restore moves from row 8 to
// row 7, counted from 0.
TEST_F(SettingsScreenTest, RowsFollowTheConfigurationsPromotionAndBackup) {
    struct Case {
        const char* label;
        bool promo;
        bool backup;
        std::vector<std::string> rows;
    };
    const std::vector<std::string> all = {
        Row::TYPE_INFO_BOX,  Row::TYPE_STATS_BOX,         Row::TYPE_FOLLOW,
        Row::TYPE_PROMO_BOX, Row::TYPE_SHARE_BOX,         Row::TYPE_RATE_BOX,
        Row::TYPE_SOUND_BOX, Row::TYPE_NOTIFICATIONS_BOX, Row::TYPE_RESTORE_PROGRESS};
    auto without = [&](std::initializer_list<const char*> left) {
        std::vector<std::string> rows;
        for (const auto& r : all) {
            if (std::none_of(left.begin(), left.end(), [&](const char* l) { return r == l; })) {
                rows.push_back(r);
            }
        }
        return rows;
    };
    const Case cases[] = {
        {"promotion and backup: nine, the promotion fourth", true, true, all},
        {"neither: seven, ending with notifications", false, false,
         without({Row::TYPE_PROMO_BOX, Row::TYPE_RESTORE_PROGRESS})},
        {"promotion, no backup", true, false, without({Row::TYPE_RESTORE_PROGRESS})},
        {"backup, no promotion: restore is row 7", false, true, without({Row::TYPE_PROMO_BOX})},
    };
    for (const auto& c : cases) {
        loadConfiguration([&](nlohmann::ordered_json& settings) {
            settings["serverBackupEnabled"] = c.backup;
            if (!c.promo) {
                // The promotion is switched off by removing its block, whereas the backup has a
                // flag of its own.
                settings.erase("promo");
            }
        });
        const auto screen = openSettings();
        ASSERT_TRUE(screen) << c.label;
        EXPECT_EQ(screen->list->totalOptions, static_cast<int>(c.rows.size())) << c.label;
        EXPECT_EQ(kinds(*screen), c.rows) << c.label;
        EXPECT_FALSE(screen->scrollIndicator->visible()) << c.label;
        EXPECT_EQ(screen->scrollIndicator->parent(), nullptr) << c.label << ": never attached";
        // Leaves the screen, so the next case's configuration is read by a newly opened one.
        open<FirstMenuScreen>();
    }
}

TEST_F(SettingsScreenTest, RowsShowTheirTexts) {
    const auto screen = openSettings();
    const auto& list = *screen->list;
    // The helper returns void so that ASSERT_TRUE can be used in it; a missing row ends only this
    // check, and the other rows are still compared.
    auto expectRow = [&](const char* type, const std::string& title, const std::string& subtitle,
                         const std::string& button, int look) {
        const auto row = list.rowOfType(type);
        ASSERT_TRUE(row) << type;
        EXPECT_EQ(row->title->text(), title) << type;
        EXPECT_EQ(row->subtitle->text(), subtitle) << type;
        EXPECT_EQ(row->button->label->text(), button) << type;
        EXPECT_EQ(row->button->frame(), look) << type;
    };
    const auto& app = AppData::getInstance();
    // The version stands on a button with the label look; it still takes taps, as the gift test
    // shows.
    expectRow(Row::TYPE_INFO_BOX, "App Info", "Player Id: " + progress().deviceId(),
              "Version " + app.versionCode, LongButton::LABEL);
    expectRow(Row::TYPE_STATS_BOX, "My Statistics", "Check out your progress!", "OPEN", LongButton::DEFAULT);
    expectRow(Row::TYPE_PROMO_BOX, app.promo->title, app.promo->description, "FREE", LongButton::DEFAULT);
    expectRow(Row::TYPE_SHARE_BOX, "Share", "Tell all your friends!", "SHARE", LongButton::DEFAULT);
    expectRow(Row::TYPE_RATE_BOX, "Rate the app", "Give us 5 stars! :)", "RATE NOW", LongButton::DEFAULT);
    expectRow(Row::TYPE_SOUND_BOX, "Sound Effects", "Enable/disable sounds", "TURN OFF", LongButton::DEFAULT);
    expectRow(Row::TYPE_NOTIFICATIONS_BOX, "Notifications", "Enable/disable notifications", "TURN OFF",
              LongButton::DEFAULT);
    expectRow(Row::TYPE_RESTORE_PROGRESS, "Restore Progress", "Sync your game progress.", "UPDATED",
              LongButton::SELECTED_WITH_CHECKMARK);
    EXPECT_FALSE(list.rowOfType(Row::TYPE_PROMO_BOX)->icon->visible()) << "the promotion shows its picture";
    EXPECT_EQ(list.rowOfType(Row::TYPE_SOUND_BOX)->icon->innerIcon->frame(), InfoIcon::INNER_ON);
}

TEST_F(SettingsScreenTest, RowsThatCannotActShowALabelAndTakeNoTaps) {
    halcyon::Notifications::getInstance().authorized = false;
    halcyon::Leaderboards::getInstance().signedIn = false;
    const auto screen = openSettings();
    const auto notifications = screen->list->rowOfType(Row::TYPE_NOTIFICATIONS_BOX);
    EXPECT_EQ(notifications->button->frame(), LongButton::LABEL);
    EXPECT_EQ(notifications->button->label->text(), "Disabled");
    EXPECT_EQ(notifications->subtitle->text(), "Enable it on your device settings.");
    EXPECT_FALSE(notifications->button->mouseEnabled());
    EXPECT_EQ(notifications->icon->innerIcon->frame(), InfoIcon::INNER_OFF);
    const auto restore = screen->list->rowOfType(Row::TYPE_RESTORE_PROGRESS);
    EXPECT_EQ(restore->button->label->text(), "Not available");
    EXPECT_EQ(restore->subtitle->text(), "Not connected to Game Center.");
    EXPECT_FALSE(restore->button->mouseEnabled());
    const bool before = progress().notificationsEnabled();
    tapRow(screen, Row::TYPE_NOTIFICATIONS_BOX);
    EXPECT_EQ(progress().notificationsEnabled(), before);
    EXPECT_FALSE(alert());
}

TEST_F(SettingsScreenTest, PressLookShrinksEveryButtonButALabel) {
    const auto screen = openSettings();
    const auto open = screen->list->rowOfType(Row::TYPE_STATS_BOX)->button;
    const auto version = screen->list->rowOfType(Row::TYPE_INFO_BOX)->button;
    // The pressed factor is measured against the button's original scale: the ordinary button goes
    // to 0.85 of it, the label keeps 1.0. Both must be back at the original after the release.
    for (const auto& [button, pressed] : {std::pair{open, 0.85}, std::pair{version, 1.0}}) {
        const auto b = button->boundsIn(nullptr);
        const platform::Point at{b.x + b.width / 2.0, b.y + b.height / 2.0};
        // Press and release are sent apart, with a frame after each, because a whole tap would be
        // over before the pressed scale could be read.
        input->mouseDown(at);
        frames(1);
        EXPECT_DOUBLE_EQ(button->scaleX(), button->originalScaleX * pressed) << button->label->text();
        input->mouseUp(at);
        frames(1);
        EXPECT_DOUBLE_EQ(button->scaleX(), button->originalScaleX) << button->label->text();
        closeAlerts();
    }
}

// The screen counts taps per visit and fetches on the second alone. The running total of fetches
// goes 0, 1, 1 over the first visit's three taps, then 1 and 2 after the screen is opened again.
TEST_F(SettingsScreenTest, TheSecondTapOnTheVersionFetchesGiftsOncePerVisit) {
    // No connection here: every fetch ends at once in the error alert, which counts fetches.
    auto fetches = [&] {
        // The drop sound that comes with the alert is counted, not the alert itself, so the number
        // survives closeAlerts.
        const int n =
            static_cast<int>(std::count(output->heard.begin(), output->heard.end(), UISounds::DROP));
        return n;
    };
    auto screen = openSettings();
    tapRow(screen, Row::TYPE_INFO_BOX);
    EXPECT_EQ(fetches(), 0) << "the first tap does nothing visible";
    EXPECT_FALSE(alert());
    tapRow(screen, Row::TYPE_INFO_BOX);
    EXPECT_EQ(fetches(), 1);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->_txtTitle->text(), "ERROR!");
    EXPECT_EQ(alert()->_txtMessage->text(), "COULDN'T CONNECT TO SERVER!");
    EXPECT_EQ(countComponents<halcyon::LoadingDialog>(), 0u) << "the loading dialog is removed";
    closeAlerts();
    tapRow(screen, Row::TYPE_INFO_BOX);
    EXPECT_EQ(fetches(), 1) << "a third tap in the same visit does nothing";

    open<FirstMenuScreen>();
    screen = openSettings();
    tapRow(screen, Row::TYPE_INFO_BOX);
    EXPECT_EQ(fetches(), 1);
    tapRow(screen, Row::TYPE_INFO_BOX);
    EXPECT_EQ(fetches(), 2) << "the count starts again on every visit";
}

TEST_F(SettingsScreenTest, SoundEffectsOffIsSilentOnPlaysItsNoteAndARestartTurnsThemOn) {
    auto screen = openSettings();
    const auto row = screen->list->rowOfType(Row::TYPE_SOUND_BOX);
    const int before = output->melodyNotes();
    tapRow(screen, Row::TYPE_SOUND_BOX);
    EXPECT_FALSE(Store::getInstance().audioEnabled());
    EXPECT_EQ(output->melodyNotes(), before) << "turning off plays no note";
    EXPECT_EQ(row->button->label->text(), "TURN ON");
    EXPECT_EQ(row->icon->innerIcon->frame(), InfoIcon::INNER_OFF);
    tapRow(screen, Row::TYPE_SOUND_BOX);
    EXPECT_TRUE(Store::getInstance().audioEnabled());
    // The switch has to be on before the note is asked for, as the melody is heard only while
    // sounds are on.
    EXPECT_EQ(output->melodyNotes(), before + 1) << "turning on plays one";
    EXPECT_EQ(row->button->label->text(), "TURN OFF");

    tapRow(screen, Row::TYPE_SOUND_BOX); // off, then the game starts again
    ASSERT_FALSE(Store::getInstance().audioEnabled());
    TearDown(); // a new launch: every service and model made again
    SetUp();
    // The old screen and row belong to the launch that ended, so the screen is opened again and
    // the row looked up anew.
    screen = openSettings();
    // The switch is not carried over a restart, unlike the notification switch, which is part of
    // the saved record.
    EXPECT_TRUE(Store::getInstance().audioEnabled());
    EXPECT_EQ(screen->list->rowOfType(Row::TYPE_SOUND_BOX)->button->label->text(), "TURN OFF");
}

TEST_F(SettingsScreenTest, NotificationsSwitchIsSaved) {
    const auto screen = openSettings();
    ASSERT_TRUE(progress().notificationsEnabled());
    tapRow(screen, Row::TYPE_NOTIFICATIONS_BOX);
    EXPECT_FALSE(progress().notificationsEnabled());
    // Reads the record as well as the live flag, since the record is what gets saved.
    EXPECT_FALSE(nlohmann::json(progress().record()).at("notificationsEnabled").get<bool>());
    EXPECT_EQ(screen->list->rowOfType(Row::TYPE_NOTIFICATIONS_BOX)->button->label->text(), "TURN ON");
}

TEST_F(SettingsScreenTest, StatisticsOpenOnceWithTheSavedProgress) {
    progress().setTotalGamesPlayed(12);
    progress().earnNotes(123400);
    progress().earnCoins(950);
    progress().setTotalWheelSpins(3);
    const auto& statuses = progress().getArrayfiedSongStatuses();
    // The dialog shows the 4321 as it is and the 3 against five per song: with 40 songs it would
    // read 3/200.
    progress().setSongStatus(4321, 3, statuses.front()->songName, "");
    const auto screen = openSettings();
    tapRow(screen, Row::TYPE_STATS_BOX);
    const auto dialog = halcyon::StageUIController::getInstance().findComponentByClass<PlayerInfoDialog>();
    ASSERT_TRUE(dialog);
    // A second tap reaching the button (the open dialog and its shade let it through here).
    dialog->setVisible(false);
    dialog->shadow->setVisible(false);
    tapRow(screen, Row::TYPE_STATS_BOX);
    EXPECT_EQ(countComponents<PlayerInfoDialog>(), 1u) << "never a second one";
    // Shown again, so that the tap on OK below reaches the dialog.
    dialog->setVisible(true);
    dialog->shadow->setVisible(true);
    const std::string n = std::to_string(statuses.size());
    // The seven texts follow label0 to label6. Large amounts are shortened, so 123400 notes read
    // 123.4K, while 950 coins and the 4321 stay in full.
    const std::array<std::string, 7> expected = {"12",
                                                 "3/" + std::to_string(statuses.size() * 5),
                                                 std::to_string(progress().getAmountOfUnlockedSongs()) + "/" +
                                                     n,
                                                 "4321",
                                                 "123.4K",
                                                 "950",
                                                 "3"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(dialog->labels[static_cast<std::size_t>(i)]->text(), expected[static_cast<std::size_t>(i)])
            << "label" << i;
        EXPECT_EQ(dialog->labels[static_cast<std::size_t>(i)]->name(), "label" + std::to_string(i));
    }
    tap(dialog->btnOK);
    frames(5);
    EXPECT_EQ(countComponents<PlayerInfoDialog>(), 0u);
}

// A restore needs strictly more lifetime notes in the copy: 700 against 700 changes nothing, 9000
// does. That case has to come last, because it raises the progress to 9000 and the earlier
// comparisons assume 700.
TEST_F(SettingsScreenTest, RestoreLoadsOnlyACopyWithMoreLifetimeNotes) {
    progress().earnNotes(700);
    auto& backup = halcyon::Backendless::getInstance();
    struct Case {
        const char* label;
        std::optional<int> cloudNotes;
        const char* message;
        int notesAfter;
    };
    const Case cases[] = {
        {"no copy", std::nullopt, "YOUR GAME PROGRESS IS ALREADY UP TO DATE!", 700},
        {"exactly as many", 700, "YOUR GAME PROGRESS IS ALREADY UP TO DATE!", 700},
        {"fewer", 300, "YOUR GAME PROGRESS IS ALREADY UP TO DATE!", 700},
        {"more", 9000, "YOUR GAME PROGRESS HAS BEEN UPDATED!", 9000},
    };
    for (const auto& c : cases) {
        if (c.cloudNotes) {
            auto copy = progress().record();
            copy["totalPlayerNotes"] = *c.cloudNotes;
            copy["playerNotes"] = *c.cloudNotes;
            // The 4242 coins mark the copy: after a refused restore the balance is still the old
            // one, after a real one it is 4242.
            copy["playerCoins"] = 4242;
            backup.loadedData = copy;
        } else {
            backup.loadedData.reset();
        }
        const int coinsBefore = progress().playerCoins();
        const auto screen = openSettings();
        const auto row = screen->list->rowOfType(Row::TYPE_RESTORE_PROGRESS);
        EXPECT_EQ(row->button->label->text(), c.notesAfter > 700 ? "RESTORE" : "UPDATED") << c.label;
        tapRow(screen, Row::TYPE_RESTORE_PROGRESS);
        ASSERT_TRUE(alert()) << c.label;
        EXPECT_EQ(alert()->_txtTitle->text(), "GAME CENTER") << c.label;
        EXPECT_EQ(alert()->_txtMessage->text(), c.message) << c.label;
        EXPECT_EQ(progress().totalPlayerNotes(), c.notesAfter) << c.label;
        EXPECT_EQ(progress().playerCoins(), c.notesAfter > 700 ? 4242 : coinsBefore) << c.label;
        // After a restore the row changes from RESTORE to UPDATED while the screen is open, as
        // progress and copy are then level.
        EXPECT_EQ(row->button->label->text(), "UPDATED") << c.label;
        closeAlerts();
        open<FirstMenuScreen>();
    }
}

TEST_F(SettingsScreenTest, ShareOpensTheHomeScreenFirst) {
    // The test recognises the share by its log line, so the log has to be on.
    halcyon::Core::getInstance().setDebugLevel(halcyon::Core::DEBUG_LEVEL_LOG_ONLY);
    const auto screen = openSettings();
    tapRow(screen, Row::TYPE_SHARE_BOX);
    EXPECT_TRUE(std::dynamic_pointer_cast<FirstMenuScreen>(
        halcyon::NavigationController::getInstance().currentScreen()));
    EXPECT_NE(log.find("Sharing content: Play KeyRush Edition #KeyRush"), std::string::npos) << log;
}

TEST_F(SettingsScreenTest, TheRestoreRowFollowsALoginAnswerThatArrivesWhileTheListIsOpen) {
    progress().earnNotes(700);
    LoginServer service;
    platform::HttpClient http;
    halcyon::Leaderboards::setDesktopIdentity("k3yRushTestIdentity0123456789ab");
    struct Case {
        const char* label;
        std::optional<int> cloudNotes; // none: the service holds no copy yet
        const char* shownAfter;
        int look;
    };
    const Case cases[] = {
        {"no copy: the first upload", std::nullopt, "UPDATED", LongButton::SELECTED_WITH_CHECKMARK},
        {"a copy with as many notes", 700, "UPDATED", LongButton::SELECTED_WITH_CHECKMARK},
        {"a copy further ahead (last: it is restored)", 9000, "RESTORE", LongButton::DEFAULT},
    };
    for (const auto& c : cases) {
        std::optional<nlohmann::json> copy;
        if (c.cloudNotes) {
            copy = progress().record();
            (*copy)["totalPlayerNotes"] = *c.cloudNotes;
            (*copy)["playerNotes"] = *c.cloudNotes;
        }
        service.answerWith(copy);
        auto& backup = halcyon::Backendless::getInstance();
        // Clears the copy of the previous case, so the row says UPDATED when the screen opens and
        // a change can only come from the new login.
        backup.loadedData.reset();
        backup.setHttpClient(&http);
        backup.setBaseUrl(service.base());
        backup.setup("application", "restkey");

        const auto screen = openSettings();
        const auto row = screen->list->rowOfType(Row::TYPE_RESTORE_PROGRESS);
        ASSERT_TRUE(row) << c.label;
        ASSERT_EQ(row->button->label->text(), "UPDATED") << c.label << ": nothing known before the login";
        // The backup is given a function and not a record, so the progress can be read at the
        // moment an upload needs it.
        backup.start([] { return nlohmann::json(PersistentData::getInstance().record()); });
        // Each round steps the client and then runs one frame, so the screen has a chance to take
        // in an answer as soon as it arrives. At most 400 rounds are allowed before the test
        // fails.
        for (int i = 0; i < 400 && http.pendingCount() > 0; ++i) {
            http.wait(20);
            http.step();
            frames(1);
        }
        ASSERT_EQ(http.pendingCount(), 0u) << c.label << ": the login never answered";
        frames(2);
        EXPECT_EQ(row->button->label->text(), c.shownAfter) << c.label;
        EXPECT_EQ(row->button->frame(), c.look) << c.label;
        EXPECT_TRUE(row->button->mouseEnabled()) << c.label;
        if (c.cloudNotes && *c.cloudNotes > 700) {
            tapRow(screen, Row::TYPE_RESTORE_PROGRESS);
            ASSERT_TRUE(alert()) << c.label;
            EXPECT_EQ(alert()->_txtMessage->text(), "YOUR GAME PROGRESS HAS BEEN UPDATED!") << c.label;
            EXPECT_EQ(progress().totalPlayerNotes(), *c.cloudNotes) << c.label;
            closeAlerts();
        }
        open<FirstMenuScreen>();
        // The client is a local of this test and the backup is a singleton, so the pointer is
        // taken back before the client goes out of scope.
        backup.setHttpClient(nullptr);
    }
}

TEST_F(SettingsScreenTest, FollowRateAndThePromotionsYesOpenTheirPagesAndNoOpensNothing) {
    std::vector<std::string> opened;
    // The system's opener stands aside: the address it would be handed is recorded.
    halcyon::SocialBridge::setDesktopServices(
        nullptr, std::make_shared<platform::Browser>([&](const std::string& url) {
            // Records the address and returns true, which tells the caller that the page was
            // opened.
            opened.push_back(url);
            return true;
        }));
    // The setup has to be registered before the configuration is loaded again, because loading is
    // what hands the sharing values to it.
    AppData::getInstance().setServiceSetup(std::make_shared<SharingSetup>());
    loadConfiguration();
    // The expected addresses come from the shipped configuration itself, so changing one there
    // does not break the test.
    std::ifstream in(std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json");
    const auto settings = nlohmann::json::parse(in).at("settings");
    enum class Answer { NONE, YES, NO };
    struct Case {
        const char* label;
        const char* row;
        Answer answer;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {"follow: the game's profile",
         Row::TYPE_FOLLOW,
         Answer::NONE,
         {"https://twitter.com/" + settings.at("twitterUsername").get<std::string>()}},
        {"rate: the desktop has no prompt, the store page instead",
         Row::TYPE_RATE_BOX,
         Answer::NONE,
         {settings.at("storeUrlIOS").get<std::string>()}},
        {"the promotion, YES: its link",
         Row::TYPE_PROMO_BOX,
         Answer::YES,
         {settings.at("promo").at("linkIOS").get<std::string>()}},
        {"the promotion, NO: nothing", Row::TYPE_PROMO_BOX, Answer::NO, {}},
    };
    for (const auto& c : cases) {
        // Emptied per case, so the comparison at the end also catches a page opened twice.
        opened.clear();
        const auto screen = openSettings();
        tapRow(screen, c.row);
        if (c.answer != Answer::NONE) {
            const auto choice =
                halcyon::StageUIController::getInstance().findComponentByClass<halcyon::TwoWayChoiceDialog>();
            ASSERT_TRUE(choice) << c.label;
            EXPECT_TRUE(opened.empty()) << c.label << ": nothing before the answer";
            tap(c.answer == Answer::YES ? choice->btnYes : choice->btnNo);
            frames(30);
            EXPECT_EQ(countComponents<halcyon::TwoWayChoiceDialog>(), 0u) << c.label;
        }
        EXPECT_EQ(opened, c.opened) << c.label;
        open<FirstMenuScreen>();
    }
    // Both hooks are undone here, as the recording lambda refers to the local list opened, which
    // ends with this test.
    AppData::getInstance().setServiceSetup(nullptr);
    halcyon::SocialBridge::setDesktopServices(nullptr, nullptr);
}

} // namespace
} // namespace keyrush::testing
