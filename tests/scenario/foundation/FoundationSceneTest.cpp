// The platform layer end to end: a scene of nested, rotated, scaled and faded containers, SVG
// pictures, rich text and clips, run headless by the application runner with an input script,
// checked on its screenshots and on the events the scene heard.
#include "platform/app/AppRunner.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Clip.hpp"
#include "platform/display/ImageFile.hpp"
#include "platform/display/TextLabel.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// Builds one fixed scene on a runner's stage, plays it for a set number of frames and compares the
// pixels, the events heard, the report and the exit code with values worked out by hand. The scene
// has to be on the stage before run() is called, and the vector its listeners write to has to
// outlive the runner. runHeadless wraps that order and gathers the results in a RunResult; the
// bare, window and failing runs drive AppRunner themselves. Each run takes kFixtures as its
// install folder, so the tests do not depend on the game's own assets folder.
const std::string kFixtures = std::string(KEYRUSH_SOURCE_DIR) + "/tests/scenario/foundation/fixtures";

// Plain ints, so that EXPECT_NEAR can take differences below zero without wrapping as bytes would.
struct Rgb {
    int r, g, b;
};

// Two looks: a red square, then a green one.
class Swatch : public Clip {
public:
    Swatch()
        : Clip(2) {
        addLookPart(std::make_shared<Bitmap>("test.solid.SmallRed"), {1});
        addLookPart(std::make_shared<Bitmap>("test.solid.Green"), {2});
    }
};

// Plays red, green, blue by itself.
class Blinker : public Clip {
public:
    Blinker()
        : Clip(3) {
        addLookPart(std::make_shared<Bitmap>("test.solid.SmallRed"), {1});
        addLookPart(std::make_shared<Bitmap>("test.solid.Green"), {2});
        addLookPart(std::make_shared<Bitmap>("test.solid.SmallBlue"), {3});
    }
};

// The name given here is what the event log prints as an event's target, so renaming an element
// changes the expected lists of the tap and touch tests. The position is in the parent's own
// units: a child of a scaled parent moves by more than x and y on screen.
std::shared_ptr<Container> element(Container& parent, const std::string& name, double x, double y) {
    auto c = parent.addChild(std::make_shared<Container>());
    c->setName(name);
    c->setPosition(x, y);
    return c;
}

// The listeners keep a reference to heard and go on writing to it during run(), so the caller must
// declare the vector before the runner. The numbers below are tied to the sample points in the
// tests: moving an element means working those points out again.
void buildScene(Stage& stage, std::vector<std::string>& heard) {
    stage.setBackgroundColor(0xFFFFFF);
    // Rotated and scaled: a red square with a green corner marker.
    auto outer = element(stage, "outer", 400, 200);
    outer->setRotation(90);
    outer->setScale(2);
    outer->addChild(std::make_shared<Bitmap>("test.solid.Red"));
    // Added after the red square, so it is drawn over it. A plain square looks the same after a
    // quarter turn; the marker shows which way it turned.
    outer->addChild(std::make_shared<Bitmap>("test.solid.Green"));
    // Faded, holding a stretched child.
    auto faded = element(stage, "faded", 100, 600);
    // Set on the parent while the picture sits in a child, so the pixel test also proves that
    // alpha passes down the tree.
    faded->setAlpha(0.5);
    auto inner = element(*faded, "inner", 50, 0);
    // Only x is stretched: 100 units of blue become 300 wide and stay 50 high.
    inner->setScaleX(3);
    inner->addChild(std::make_shared<Bitmap>("test.solid.Blue"));
    // Rich text with two coloured spans.
    TextStyle style;
    style.size = 48;
    style.bold = true;
    auto label = stage.addChild(std::make_shared<TextLabel>(style));
    label->setRichText("<font color='#FF0000'>RED</font> <font color='#0000FF'>BLUE</font>");
    label->setPosition(100, 700);
    // A clip on its second look and one that plays.
    auto swatch = stage.addChild(std::make_shared<Swatch>());
    swatch->setPosition(600, 100);
    // Stops there, so the clip must still show green after eight frames while its neighbour has
    // moved on.
    swatch->gotoAndStop(2);
    auto blinker = stage.addChild(std::make_shared<Blinker>());
    blinker->setPosition(700, 100);
    blinker->play();
    // Pointer targets.
    auto button = element(stage, "button", 500, 850);
    button->addChild(std::make_shared<Bitmap>("test.solid.Blue"));
    auto pad = element(stage, "pad", 100, 850);
    pad->addChild(std::make_shared<Bitmap>("test.solid.RedBar"));

    // Makes a handler that writes entries such as "stage:click<-button": who listened, the event
    // type, then the name of the target. The handler takes its own copy of where because it runs
    // long after this call has returned, while heard stays shared so that all entries land in one
    // list in the order they happened.
    auto log = [&heard](const std::string& where) {
        return [&heard, where](Event& e) {
            std::string entry = where;
            entry.append(":").append(e.type()).append("<-").append(e.targetAs<DisplayObject>()->name());
            // Only touch entries carry an id, such as "stage:touchBegin<-pad#2"; mouse entries
            // stay without one, so the expected lists can tell the two kinds apart.
            if (e.type() == Event::TOUCH_BEGIN || e.type() == Event::TOUCH_END) {
                entry.append("#").append(std::to_string(e.touchPointID));
            }
            heard.push_back(entry);
        };
    };
    for (const char* type : {Event::MOUSE_DOWN, Event::MOUSE_UP, Event::CLICK, Event::MOUSE_OUT,
                             Event::TOUCH_BEGIN, Event::TOUCH_END}) {
        stage.addEventListener(type, Listener(ListenerToken{&stage, 1}, log("stage")));
    }
    // The button listens for the click alone. With the stage listening for it too, one tap gives
    // two entries, and their order shows the event rising from the button to the stage.
    button->addEventListener(Event::CLICK, Listener(ListenerToken{button.get(), 1}, log("button")));
}

// What is left of a run once its runner is gone. The exit code starts at -1, so a result that was
// never filled in cannot pass for a success.
struct RunResult {
    int exitCode = -1;
    PixelImage shot;
    std::string shotBytes;
    std::vector<std::string> heard;
    nlohmann::json report;
};

// The process id keeps test programs running at the same time apart, and the name keeps the runs
// within one program apart: process 4242 with "tap.png" gets "kr-foundation-4242-tap.png".
std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("kr-foundation-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

// Runs the scene for eight frames and takes the screenshot on the eighth, the last one. The seed
// is fixed, so two calls with the same size and script differ only in the names of their output
// files. A tag must not be shared by runs that overlap, since it names those files.
RunResult runHeadless(const std::string& size, const std::string& tag,
                      const std::string& script = "tap.script") {
    const std::string shot = tempPath(tag + ".png");
    const std::string report = tempPath(tag + ".json");
    const AppOptions options = AppOptions::parse(std::vector<std::string>{
        "--headless", "--size", size, "--frames", "8", "--seed", "7", "--install-dir", kFixtures, "--script",
        kFixtures + "/" + script, "--screenshot", "8:" + shot, "--report", report});
    RunResult r;
    {
        // The inner scope ends the runner before r is handed back, so no listener is left holding
        // a reference to r.heard when r leaves the function.
        AppRunner runner(options);
        buildScene(runner.stage(), r.heard);
        r.exitCode = runner.run();
    }
    std::ifstream in(shot, std::ios::binary);
    // The raw file is kept beside the decoded picture: the bytes serve the comparison of two runs,
    // the pixels the colour checks.
    r.shotBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (auto img = ImageFile::load(shot)) {
        r.shot = std::move(*img);
    }
    std::ifstream rep(report);
    // With exceptions turned off, a missing or broken report gives a discarded value instead of a
    // throw, and the test can still fail on the exit code with a readable message.
    r.report = nlohmann::json::parse(rep, nullptr, false);
    std::filesystem::remove(shot);
    std::filesystem::remove(report);
    return r;
}

// Carries the window size as width and height. GoogleTest registers the parameterised suite as
// Sizes/FoundationScene, so the plain TEST cases with the same suite name stay separate from it
// and do not use this fixture.
class FoundationScene : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(FoundationScene, PixelsSitWhereTheTransformsPutThem) {
    const auto [w, h] = GetParam();
    const RunResult r = runHeadless(std::to_string(w) + "x" + std::to_string(h), "pixels");
    ASSERT_EQ(r.exitCode, 0) << r.report.dump();
    // These two checks must stop the test: at() below computes offsets from the size and does not
    // check them against the buffer.
    ASSERT_EQ(r.shot.width, w);
    ASSERT_EQ(r.shot.height, h);
    // Design units to pixels: scale to the width, bottom aligned.
    const double s = w / 768.0;
    // Height left over goes above the design area. At 1080x1920, s is 1.40625 and the design is
    // 1440 pixels high, so top is 480; at 768x1024, s is 1 and top is 0.
    const double top = h - 1024.0 * s;
    // Rows are stored one after another with four bytes a pixel. At 1080x1920 the design point
    // (300,300) gives 421.875 and 901.875, cut down to pixel (421,901).
    auto at = [&](double x, double y) {
        const int px = static_cast<int>(x * s);
        const int py = static_cast<int>(y * s + top);
        const std::size_t i = (static_cast<std::size_t>(py) * r.shot.width + px) * 4;
        return Rgb{r.shot.rgba[i], r.shot.rgba[i + 1], r.shot.rgba[i + 2]};
    };
    auto expectColour = [&](double x, double y, Rgb want, int tolerance, const char* what) {
        const Rgb got = at(x, y);
        EXPECT_NEAR(got.r, want.r, tolerance) << what << " at " << x << "," << y;
        EXPECT_NEAR(got.g, want.g, tolerance) << what << " at " << x << "," << y;
        EXPECT_NEAR(got.b, want.b, tolerance) << what << " at " << x << "," << y;
    };
    const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
    // outer: local (u,v) -> scale 2 -> turn 90 degrees clockwise -> (400 - 2v, 200 + 2u).
    // The red square covers x 200..400, y 200..400; the green marker (u,v < 40) x 320..400, y 200..280.
    expectColour(300, 300, red, 0, "rotated square");
    // Going back through the turn, x 360 gives v 20 and y 240 gives u 20, both below 40 and so
    // inside the marker. The next two points have v 80 and u 80 in turn, so a turn the wrong way
    // or a mirrored picture fails at least one of them.
    expectColour(360, 240, green, 0, "marker in the turned corner");
    expectColour(240, 240, red, 0, "square beside the marker (v large)");
    expectColour(360, 360, red, 0, "square below the marker (u large)");
    expectColour(190, 300, white, 0, "left of the turned square");
    expectColour(300, 410, white, 0, "below the turned square");
    // faded (alpha 0.5) > inner (x 50, scaleX 3) > blue 100x50: x 150..450, y 600..650, half blue.
    expectColour(300, 625, {128, 128, 255}, 3, "faded stretched bar");
    expectColour(160, 610, {128, 128, 255}, 3, "faded bar near its left end");
    expectColour(140, 625, white, 0, "left of the faded bar");
    expectColour(460, 625, white, 0, "right of the faded bar");
    // The clip stopped on its second look shows green; the playing one is on look 3 (blue) after
    // eight frames (1 -> 2 -> 3 -> 1 ...).
    expectColour(620, 120, green, 0, "clip on its second look");
    // Eight steps from look 1 go 2, 3, 1, 2, 3, 1, 2, 3.
    expectColour(720, 120, blue, 0, "playing clip after eight frames");
    // The label: red letters left of blue letters, inside its area.
    int redCount = 0, blueCount = 0;
    double redX = 0, blueX = 0;
    // A step of 1/s design units is one pixel, so the scan covers the label's area at either size
    // without skipping pixels.
    for (double y = 700; y < 780; y += 1.0 / s) {
        for (double x = 100; x < 500; x += 1.0 / s) {
            const Rgb p = at(x, y);
            // The limits leave out the soft edges of the letters: a half-covered red edge on white
            // is about (255,128,128) and counts for neither colour.
            if (p.r > 200 && p.g < 60 && p.b < 60) {
                ++redCount;
                redX += x;
            } else if (p.b > 200 && p.r < 60 && p.g < 60) {
                ++blueCount;
                blueX += x;
            }
        }
    }
    EXPECT_GT(redCount, 100);
    EXPECT_GT(blueCount, 100);
    // Compares the average x of each colour. The count checks above do not stop the test, so max
    // keeps an absent colour from dividing by zero.
    EXPECT_LT(redX / std::max(1, redCount), blueX / std::max(1, blueCount));
}

// The first size matches the design exactly; the second is taller in proportion, which brings in
// both the scaling and the bottom alignment. The names come out as 768x1024 and 1080x1920.
INSTANTIATE_TEST_SUITE_P(Sizes, FoundationScene,
                         ::testing::Values(std::make_pair(768, 1024), std::make_pair(1080, 1920)),
                         [](const auto& param) {
                             return std::to_string(param.param.first) + "x" +
                                    std::to_string(param.param.second);
                         });

TEST(FoundationScene, ScriptedTapReachesItsTargetAndBubblesToTheStage) {
    const RunResult r = runHeadless("1080x1920", "tap");
    ASSERT_EQ(r.exitCode, 0);
    // The whole list is compared, so an extra, missing or reordered event fails. The targets are
    // the named containers, not the unnamed pictures inside them.
    const std::vector<std::string> expected{
        "stage:mouseDown<-button", "stage:mouseUp<-button", "button:click<-button", "stage:click<-button",
        // the pointer jumps to the pad (leaving the button), presses, slides off, releases over nothing
        "stage:mouseOut<-button", "stage:mouseDown<-pad", "stage:mouseOut<-pad", "stage:mouseUp<-stage"};
    EXPECT_EQ(r.heard, expected);
    EXPECT_EQ(r.report["frames"], 8);
    EXPECT_EQ(r.report["errors"].size(), 0u);
    ASSERT_EQ(r.report["screenshots"].size(), 1u);
}

TEST(FoundationScene, ScriptedTouchesCarryIdsAndThePrimaryFingerActsAsThePointer) {
    const RunResult r = runHeadless("1080x1920", "touch", "touch.script");
    ASSERT_EQ(r.exitCode, 0);
    // Finger 1 gives each touch entry followed by its mouse counterpart, and a click at the end.
    // Finger 2 comes and goes in between with touch entries alone, so it must not disturb the
    // press that finger 1 is holding.
    const std::vector<std::string> expected{"stage:touchBegin<-button#1", "stage:mouseDown<-button",
                                            "stage:touchBegin<-pad#2",    "stage:touchEnd<-pad#2",
                                            "stage:touchEnd<-button#1",   "stage:mouseUp<-button",
                                            "button:click<-button",       "stage:click<-button"};
    EXPECT_EQ(r.heard, expected);
}

TEST(FoundationScene, HeadlessRunNeedsNoVideoSubsystem) {
    AppRunner runner(AppOptions::parse(
        std::vector<std::string>{"--headless", "--frames", "1", "--install-dir", kFixtures}));
    EXPECT_EQ(runner.run(), 0);
    // Asked while the runner is still alive, so video that had been started and then shut down on
    // destruction would not slip by.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST(FoundationScene, WindowModeRunsOnAnExplicitlyChosenDriver) {
    // SDL's dummy video driver stands in for a display: the window path (events, real clock,
    // reading back the window's pixels) runs without one.
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    const std::string shot = tempPath("window.png");
    std::vector<std::string> heard;
    {
        AppRunner runner(AppOptions::parse(std::vector<std::string>{
            "--size", "384x512", "--frames", "3", "--install-dir", kFixtures, "--screenshot", "2:" + shot}));
        buildScene(runner.stage(), heard);
        EXPECT_EQ(runner.run(), 0);
        EXPECT_EQ(runner.report().document()["headless"], false);
    }
    const auto img = ImageFile::load(shot);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 384);
    // The rotated red square's centre (300,300) at half scale.
    const std::size_t i = (static_cast<std::size_t>(150) * 384 + 150) * 4;
    EXPECT_EQ(img->rgba[i], 255);
    EXPECT_EQ(img->rgba[i + 1], 0);
    std::filesystem::remove(shot);
}

TEST(FoundationScene, SameRunTwiceGivesIdenticalScreenshots) {
    const RunResult a = runHeadless("1080x1920", "a");
    const RunResult b = runHeadless("1080x1920", "b");
    // Without this check two runs that wrote no screenshot would compare as equal empty strings.
    ASSERT_GT(a.shotBytes.size(), 1000u);
    EXPECT_TRUE(a.shotBytes == b.shotBytes);
}

TEST(FoundationScene, MissedScreenshotIsReportedAsAnError) {
    const std::string report = tempPath("missed.json");
    // Frame 5 never comes in a run of two frames. The run has to end with 1 and still write its
    // report, which is read here before the runner is destroyed.
    AppRunner runner(AppOptions::parse(
        std::vector<std::string>{"--headless", "--frames", "2", "--install-dir", kFixtures, "--screenshot",
                                 "5:" + tempPath("never.png"), "--report", report}));
    EXPECT_EQ(runner.run(), 1);
    std::ifstream in(report);
    const auto doc = nlohmann::json::parse(in);
    ASSERT_EQ(doc["errors"].size(), 1u);
    EXPECT_NE(doc["errors"][0].get<std::string>().find("frame 5"), std::string::npos);
    std::filesystem::remove(report);
}

} // namespace
