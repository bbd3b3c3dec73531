// The menu screens in windows of every shape, and laid out again when the window changes shape
// while they show: the program run headless (and once in a real window under a virtual display),
// judged by where its screenshots show the top bar, the tabs, the buttons and the dialogs.
#include "platform/display/ImageFile.hpp"
#include "tests/support/ClosedPort.hpp"
#include "tests/support/ProgramRun.hpp"
#include "tests/support/ScreenshotPixels.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using program_run::Outcome;
using program_run::readJson;
using program_run::run;
using screenshot_pixels::Rgb;

const program_run::ScratchFolder scratch("kr-menu-window");

std::string programArgs(const std::filesystem::path& data) {
    return std::string(KEYRUSH_EXECUTABLE) +
           " --service-base-url http://127.0.0.1:" + std::to_string(loopback::closedPort()) +
           " --install-dir " + KEYRUSH_SOURCE_DIR + " --data-dir " + data.string() +
           " --switch SHOULD_SKIP_PRELOAD=true ";
}

Outcome runHeadless(const std::string& args, const std::filesystem::path& data) {
    return run("LSAN_OPTIONS=detect_leaks=0 " + programArgs(data) + "--headless " + args);
}

using program_run::haveVirtualDisplay;

Outcome runWindow(const std::string& args, const std::filesystem::path& data) {
    return run("LSAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software xvfb-run " +
               program_run::ownDisplayOptions(233) + " -s '-screen 0 1920x1200x24' " + programArgs(data) +
               args);
}

constexpr Rgb kStarGold{0xFF, 0xB0, 0x20};
constexpr Rgb kCoral{0xFF, 0x72, 0x61};
constexpr Rgb kWheelRim{0xAB, 0x97, 0xC2};

// Where design units land in a window of this shape: a wide window shows the 768-unit column
// centred at the height's scale, a tall one shows extra height above y = 0.
struct Window {
    int width = 0;
    int height = 0;

    [[nodiscard]] bool wide() const { return width * 4 >= height * 3; }
    [[nodiscard]] double scale() const { return wide() ? height / 1024.0 : width / 768.0; }
    [[nodiscard]] double extra() const { return wide() ? 0.0 : height / scale() - 1024.0; }
    [[nodiscard]] double side() const { return wide() ? (width / scale() - 768.0) / 2.0 : 0.0; }
    [[nodiscard]] std::string size() const { return std::to_string(width) + "x" + std::to_string(height); }
};

// A screenshot read in design units.
struct Shot {
    platform::PixelImage image;
    Window window;

    // Pixels near a colour in a design-unit box, against the box's area at this scale.
    [[nodiscard]] double share(Rgb colour, double x0, double y0, double x1, double y1,
                               int tolerance = 30) const {
        const double s = window.scale();
        const platform::Point a{(x0 + window.side()) * s, (y0 + window.extra()) * s};
        const platform::Point b{(x1 + window.side()) * s, (y1 + window.extra()) * s};
        const int n = screenshot_pixels::countNear(image, a, b, colour, tolerance);
        return n / ((b.x - a.x) * (b.y - a.y));
    }
};

Shot load(const std::filesystem::path& path, Window window, const std::string& keepAs) {
    Shot shot{platform::ImageFile::load(path.string()).value_or(platform::PixelImage{}), window};
    if (!shot.image.empty()) {
        screenshot_pixels::keep(shot.image, keepAs, shot.image.width, shot.image.height);
    }
    return shot;
}

enum class Menu { Title, Home, Music, Bonus, Settings, StarsDialog };

// The tabs' centres: home, music, bonus, settings.
constexpr double kTabX[] = {114.0, 294.0, 474.0, 654.0};
constexpr double kTabY = 953.0;

// What each menu must show inside the window. Boxes given "from the top" follow the screen's
// top edge (-extra); the tab bar rests on the design's bottom.
void expectInside(const Shot& shot, Menu menu, const std::string& label) {
    ASSERT_FALSE(shot.image.empty()) << label;
    ASSERT_EQ(shot.image.width, shot.window.width) << label;
    ASSERT_EQ(shot.image.height, shot.window.height) << label;
    const double top = -shot.window.extra();
    const auto tabLit = [&](int tab) {
        return shot.share(kCoral, kTabX[tab] - 40, kTabY - 25, kTabX[tab] + 40, kTabY + 25);
    };
    if (menu != Menu::Title && menu != Menu::StarsDialog) {
        EXPECT_GT(shot.share(kStarGold, 25, top + 25, 115, top + 100, 40), 0.15)
            << label << ": the top bar's stars";
    }
    switch (menu) {
    case Menu::Title: {
        const double playY = 600.0 - shot.window.extra() / 2.5;
        EXPECT_GT(shot.share(kCoral, 350, playY - 40, 420, playY + 40), 0.3) << label << ": the play button";
        break;
    }
    case Menu::Home:
        EXPECT_GT(tabLit(0), 0.5) << label << ": the home tab";
        EXPECT_GT(shot.share(kCoral, 520, top + 655, 640, top + 685), 0.6) << label << ": PLAY NOW";
        break;
    case Menu::Music:
        EXPECT_GT(tabLit(1), 0.5) << label << ": the music tab";
        EXPECT_GT(shot.share(kCoral, 580, top + 195, 680, top + 225), 0.6)
            << label << ": the first row's PLAY";
        break;
    case Menu::Bonus:
        EXPECT_GT(tabLit(2), 0.5) << label << ": the bonus tab";
        EXPECT_GT(shot.share(kWheelRim, 0, top + 90, 768, 897, 14), 0.01) << label << ": the wheel's rim";
        break;
    case Menu::Settings:
        EXPECT_GT(tabLit(3), 0.5) << label << ": the settings tab";
        EXPECT_GT(shot.share(kCoral, 580, top + 330, 680, top + 360), 0.6) << label << ": OPEN";
        break;
    case Menu::StarsDialog: {
        // Dialogs rest a 1.5th of the extra height above their place.
        const double okY = 687.0 - shot.window.extra() / 1.5;
        EXPECT_GT(shot.share(kCoral, 320, okY - 20, 450, okY + 20), 0.5) << label << ": the dialog's OK";
        break;
    }
    }
}

std::string tap(int frame, double x, double y) {
    return std::to_string(frame) + " press " + std::to_string(x) + " " + std::to_string(y) + "\n" +
           std::to_string(frame + 1) + " release " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

// With the preload shortcut the title's piano is in by frame 61; its play button (600 units
// down, up by a 2.5th of the extra height) opens home at frame 86.
std::string titleTap(const Window& window) {
    return tap(85, 384, 600.0 - window.extra() / 2.5);
}

// Frames of the tour, each screenshot long after the switch to its screen.
struct Stop {
    int frame;
    Menu menu;
    const char* name;
};
constexpr Stop kStops[] = {{80, Menu::Title, "title"},        {180, Menu::Home, "home"},
                           {280, Menu::Music, "music"},       {380, Menu::Bonus, "bonus"},
                           {480, Menu::Settings, "settings"}, {600, Menu::StarsDialog, "stars"}};

// The tabs in turn, home again, then the top bar's stars for their dialog; `resizes` go in
// before the screenshots they name.
std::string tour(const Window& first, const std::string& resizes, const Window& last) {
    return titleTap(first) + tap(200, kTabX[1], kTabY) + tap(300, kTabX[2], kTabY) +
           tap(400, kTabX[3], kTabY) + tap(500, kTabX[0], kTabY) + tap(540, 70, 60 - last.extra()) + resizes;
}

std::string screenshots(const std::string& name) {
    std::string args;
    for (const auto& stop : kStops) {
        args += " --screenshot " + std::to_string(stop.frame) + ":" +
                scratch(name + "-" + stop.name + ".png").string();
    }
    return args;
}

const Window kShapes[] = {{1366, 768}, {1920, 1080}, {1000, 700}, {600, 1000}};

TEST(MenuWindowScenario, EveryMenuAndItsBarsAndDialogsAreInsideEveryWindowShape) {
    for (const auto& shape : kShapes) {
        const std::string name = "shape-" + shape.size();
        const auto script = scratch(name + ".txt");
        std::ofstream(script) << tour(shape, "", shape);
        const auto o = runHeadless("--size " + shape.size() + " --frames 600 --seed 2 --script " +
                                       script.string() + screenshots(name),
                                   scratch(name + "-data"));
        ASSERT_EQ(o.exitCode, 0) << o.output;
        for (const auto& stop : kStops) {
            const auto path = scratch.written(name + "-" + stop.name + ".png");
            expectInside(load(path, shape, std::string("menu-") + stop.name), stop.menu,
                         shape.size() + " " + stop.name);
        }
    }
}

TEST(MenuWindowScenario, EveryMenuIsLaidOutAgainWhenTheWindowChangesShapeWhileItShows) {
    // Each screen is resized a while after it opened, and shot after that.
    struct Resize {
        int frame;
        Window window;
    };
    const Resize resizes[] = {{60, {600, 1000}},  {150, {1366, 768}},  {165, {600, 1000}}, {240, {1000, 700}},
                              {340, {600, 1000}}, {440, {1920, 1080}}, {560, {1000, 700}}};
    std::string lines;
    for (const auto& r : resizes) {
        lines += std::to_string(r.frame) + " resize " + std::to_string(r.window.width) + " " +
                 std::to_string(r.window.height) + "\n";
    }
    const Window start{768, 1024};
    const auto script = scratch("resized.txt");
    // The title tap comes after the first resize, so at that window's place.
    std::ofstream(script) << tour(resizes[0].window, lines, resizes[6].window);
    const auto o = runHeadless("--size " + start.size() + " --frames 600 --seed 2 --script " +
                                   script.string() + screenshots("resized"),
                               scratch("resized-data"));
    ASSERT_EQ(o.exitCode, 0) << o.output;
    for (const auto& stop : kStops) {
        Window shown = start;
        for (const auto& r : resizes) {
            if (r.frame < stop.frame) {
                shown = r.window;
            }
        }
        expectInside(load(scratch.written(std::string("resized-") + stop.name + ".png"), shown,
                          std::string("resized-") + stop.name),
                     stop.menu, std::string("resized to ") + shown.size() + ": " + stop.name);
    }

    // The title laid out again looks as one made for that window: its play button as wide.
    const auto fresh = scratch("fresh-title.png");
    ASSERT_EQ(runHeadless("--size 600x1000 --frames 80 --seed 2 --screenshot 80:" + fresh.string(),
                          scratch("fresh-title-data"))
                  .exitCode,
              0);
    const Window tall = resizes[0].window;
    const double playY = 600.0 - tall.extra() / 2.5;
    // The whole button, letters and all: a tenth smaller would show a fifth less.
    const auto button = [&](const Shot& shot) {
        return shot.share(kCoral, 254, playY - 130, 514, playY + 130);
    };
    const double made = button(load(fresh, tall, "fresh-title"));
    const double relaid = button(load(scratch.written("resized-title.png"), tall, "resized-title"));
    EXPECT_GT(made, 0.2) << "the play button";
    EXPECT_NEAR(relaid / made, 1.0, 0.05) << "the play button resized as made for the window";
}

TEST(MenuWindowScenario, TheRevivalOffersYesAndNoInsideWideWindows) {
    for (const Window shape : {Window{1920, 1080}, Window{1366, 768}}) {
        // The start tile touched, the first tile then missed: the offer comes, as it always
        // does with this switch, and has slid in by frame 240.
        const auto script = scratch("revival.txt");
        std::ofstream(script) << "35 touch-begin 1 96 640\n36 touch-end 1 96 640\n";
        const auto shot = scratch("revival-" + shape.size() + ".png");
        const auto o = runHeadless("--size " + shape.size() +
                                       " --frames 260 --seed 5 --switch SHOULD_START_IN_GAME=true --switch "
                                       "SHOULD_ALWAYS_SHOW_VIDEO_PROMPT=true --script " +
                                       script.string() + " --screenshot 260:" + shot.string(),
                                   scratch("revival-data-" + shape.size()));
        if (o.exitCode != 0 && o.output.find("debug switches are fixed") != std::string::npos) {
            GTEST_SKIP() << "the prompt switch needs a development build (KEYRUSH_DEV_SWITCHES)";
        }
        ASSERT_EQ(o.exitCode, 0) << o.output;
        const Shot s = load(shot, shape, "revival");
        ASSERT_FALSE(s.image.empty());
        // YES is filled, NO outlined, side by side on the dialog's lower edge.
        EXPECT_GT(s.share(kCoral, 460, 665, 600, 695), 0.6) << shape.size() << ": YES";
        EXPECT_GT(s.share(kCoral, 160, 640, 320, 720), 0.04) << shape.size() << ": NO's outline";
        EXPECT_LT(s.share(kCoral, 170, 670, 200, 690), 0.1) << shape.size() << ": NO is not filled";
    }
}

TEST(MenuWindowScenario, TheSongPlayerIsLaidOutAgainWhenTheWindowChangesShapeWhileItShows) {
    // Home's page dragged to its bottom shows the song player row; its price is two videos (a
    // question, YES, the 6 s demo and its alert, twice), then the row opens the player at 1347.
    const auto drag = [](int frame, int fromY, int toY) {
        std::string lines = std::to_string(frame) + " press 60 " + std::to_string(fromY) + "\n";
        for (int i = 1; i <= 3; ++i) {
            lines += std::to_string(frame + 2 * i) + " move 60 " +
                     std::to_string(fromY + (toY - fromY) * i / 3) + "\n";
        }
        return lines + std::to_string(frame + 8) + " release 60 " + std::to_string(toY) + "\n";
    };
    std::string lines = titleTap({768, 1024}) + drag(189, 740, 200);
    for (const int at : {267, 807}) {
        lines += tap(at, 620, 396) + tap(at + 48, 529, 686) + tap(at + 498, 384, 686);
    }
    lines += tap(1347, 620, 396) + "1400 resize 1920 1080\n1460 resize 600 1000\n";
    const auto script = scratch("player.txt");
    std::ofstream(script) << lines;
    const auto wide = scratch("player-wide.png");
    const auto tall = scratch("player-tall.png");
    const auto o =
        runHeadless("--size 768x1024 --frames 1500 --seed 3 --script " + script.string() +
                        " --screenshot 1440:" + wide.string() + " --screenshot 1500:" + tall.string(),
                    scratch("player-data"));
    ASSERT_EQ(o.exitCode, 0) << o.output;
    for (const auto& [path, window] :
         {std::pair{wide, Window{1920, 1080}}, std::pair{tall, Window{600, 1000}}}) {
        const Shot shot = load(path, window, "player");
        ASSERT_EQ(shot.image.width, window.width);
        // Its OK and its play button, a 1.5th of the extra height above their places.
        const double up = window.extra() / 1.5;
        EXPECT_GT(shot.share(kCoral, 320, 890 - up - 20, 450, 890 - up + 20), 0.5) << window.size() << ": OK";
        EXPECT_GT(shot.share(Rgb{0x3B, 0x2F, 0x4A}, 370, 768 - up - 20, 400, 768 - up + 20, 30), 0.3)
            << window.size() << ": the play button's arrow";
    }
}

// The real window: keys the window system sends (F11, Alt+Enter) toggle full screen and the
// menus follow every change of the window, as does a drag of its edge.
TEST(MenuWindowScenario, InARealWindowFullScreenKeysAndResizesLayTheMenusOutAgain) {
    if (!haveVirtualDisplay()) {
        GTEST_SKIP() << "needs xvfb-run";
    }
    const Window start{768, 1024};
    const Window screen{1920, 1200};
    const auto data = scratch("window-data");
    const auto script = scratch("window.txt");
    std::ofstream(script) << titleTap(start) << "150 window-key F11\n"
                          << tap(200, kTabX[1], kTabY) << "300 resize 1000 700\n";
    const auto home = scratch("window-home.png");
    const auto music = scratch("window-music.png");
    const auto resized = scratch("window-resized.png");
    const auto o = runWindow(
        "--size 768x1024 --frames 360 --script " + script.string() + " --screenshot 140:" + home.string() +
            " --screenshot 280:" + music.string() + " --screenshot 360:" + resized.string(),
        data);
    ASSERT_EQ(o.exitCode, 0) << o.output;
    expectInside(load(home, start, "window-home"), Menu::Home, "home in the window");
    expectInside(load(music, screen, "window-music"), Menu::Music, "the music tab full screen after F11");
    expectInside(load(resized, {1000, 700}, "window-resized"), Menu::Music,
                 "the music tab resized to 1000x700");
    // A resize leaves full screen, and says so in the saved setting only when a key asks.
    EXPECT_EQ(readJson(data / "window.json"), nlohmann::json({{"fullscreen", true}})) << "F11 was kept";

    // Next start: full screen as kept; Alt+Enter leaves it, and that is kept too.
    const auto script2 = scratch("window2.txt");
    std::ofstream(script2) << "40 window-key ALT+ENTER\n";
    const auto before = scratch("window-fullscreen.png");
    const auto after = scratch("window-left.png");
    const auto o2 =
        runWindow("--size 768x1024 --frames 80 --script " + script2.string() +
                      " --screenshot 30:" + before.string() + " --screenshot 80:" + after.string(),
                  data);
    ASSERT_EQ(o2.exitCode, 0) << o2.output;
    EXPECT_EQ(platform::ImageFile::load(before.string()).value_or(platform::PixelImage{}).width,
              screen.width);
    EXPECT_EQ(platform::ImageFile::load(after.string()).value_or(platform::PixelImage{}).width, start.width);
    EXPECT_EQ(readJson(data / "window.json"), nlohmann::json({{"fullscreen", false}}))
        << "Alt+Enter was kept";
}

TEST(MenuWindowScenario, AWindowKeyLineNeedsAWindow) {
    const auto script = scratch("headless-key.txt");
    std::ofstream(script) << "5 window-key F11\n";
    const auto report = scratch("headless-key.json");
    const auto o = runHeadless("--frames 10 --script " + script.string() + " --report " + report.string(),
                               scratch("headless-key-data"));
    EXPECT_NE(o.exitCode, 0);
    EXPECT_NE(o.output.find("window-key line needs a window"), std::string::npos) << o.output;
}

} // namespace
