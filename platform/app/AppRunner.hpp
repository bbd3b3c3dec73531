#pragma once

#include "platform/app/AppOptions.hpp"
#include "platform/app/FramePacer.hpp"
#include "platform/app/RunReport.hpp"
#include "platform/app/ScriptPlayer.hpp"
#include "platform/app/WindowSettings.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/FrameLoop.hpp"
#include "platform/core/PixelImage.hpp"
#include "platform/display/Renderer.hpp"
#include "platform/display/SdlHandles.hpp"
#include "platform/display/Stage.hpp"
#include "platform/input/InputRouter.hpp"
#include "platform/input/SdlInput.hpp"
#include "platform/net/HttpClient.hpp"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// The platform cannot give the program what it needs (no display for a window).
class AppError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs the program: a window (real time, vsync) or headless (software rendering into an
// off-screen surface, a virtual clock moving exactly one frame, 1/60 s unless --fps says), the frame loop,
// the input script, the screenshots and the run report.
//
// Each frame N (from 1): Events (window events, then the script's events for frame N),
// Completions, Tasks (playing clips advance, then "enterFrame" on the stage), Animations,
// Render (draw and present; then the screenshots asked for frame N). Services add their own
// steps to frameLoop() before run().
class AppRunner {
public:
    // The smallest window the player can drag it to, in screen points.
    static constexpr int MIN_WINDOW_WIDTH = 300;
    static constexpr int MIN_WINDOW_HEIGHT = 400;
    // Throws AppError when a window cannot be opened and ScriptError for a bad script.
    explicit AppRunner(AppOptions options);
    ~AppRunner();
    AppRunner(const AppRunner&) = delete;
    AppRunner& operator=(const AppRunner&) = delete;

    // Runs until --frames is reached or quit is asked; writes the report. Returns the exit
    // code: 0, or 1 when an error was reported (a screenshot that could not be written...).
    int run();
    void requestQuit() { quit_ = true; }
    // Start-up figures: once the current frame has been drawn and presented, the report gets
    // name (the frame's number) and name + "Ms" (milliseconds since the process
    // started). Only the first mark of a name counts.
    void markFrameShown(const std::string& name);

    [[nodiscard]] const AppOptions& options() const { return options_; }
    [[nodiscard]] Stage& stage() { return *stage_; }
    [[nodiscard]] const std::shared_ptr<Stage>& stagePtr() const { return stage_; }
    [[nodiscard]] FrameLoop& frameLoop() { return loop_; }
    [[nodiscard]] const Clock& clock() const { return *clock_; }
    [[nodiscard]] RunReport& report() { return report_; }
    [[nodiscard]] InputRouter& input() { return router_; }
    [[nodiscard]] Renderer& renderer() { return *renderer_; }
    // The run's HTTP client, stepped in the Completions phase. Headless, each frame first
    // waits for the requests in flight (at most HEADLESS_HTTP_WAIT_MS of real time each).
    [[nodiscard]] HttpClient& http() { return http_; }
    static constexpr int HEADLESS_HTTP_WAIT_MS = 3000;
    // The number of the frame being run (from 1), or of the last one after the run.
    [[nodiscard]] std::uint64_t frame() const { return frame_; }
    // What the window or surface shows now.
    [[nodiscard]] PixelImage screenPixels();
    // Headless: the surface drawn into.
    [[nodiscard]] SDL_Surface* surface() const { return surface_.get(); }

private:
    void openWindow();
    void openHeadless(int width, int height);
    // The largest 3:4 window that fits the usable area of the screen it opened on.
    void fitWindowToScreen();
    void toggleFullscreen();
    // A script's resize: the window, or a new headless surface of that size.
    void resizeTo(int width, int height);
    void pollEvents();
    // A script's window-key: the key events queued as the window system would send them.
    void pressWindowKey(int key, int modifiers);
    void takeScreenshots();
    // A failure of the run's own outputs: said on standard error and listed in the report.
    void fail(const std::string& message);
    void resizeToOutput();
    void recordShownMarks();

    AppOptions options_;
    FramePacer pacer_;
    RunReport report_;
    std::shared_ptr<Stage> stage_;
    InputRouter router_;
    SdlInput sdlInput_;
    std::optional<ScriptPlayer> script_;
    FrameLoop loop_;
    HttpClient http_;
    std::unique_ptr<Clock> clock_;
    VirtualClock* virtualClock_ = nullptr;
    bool videoInit_ = false;
    WindowPtr window_;
    SurfacePtr surface_;
    RendererPtr sdlRenderer_;
    std::unique_ptr<Renderer> renderer_;
    bool vsync_ = false;
    WindowSettings windowSettings_;
    // The window's size before it went full screen, given back when it leaves.
    int windowedWidth_ = 0;
    int windowedHeight_ = 0;
    bool quit_ = false;
    std::uint64_t frame_ = 0;
    std::vector<std::string> pendingMarks_;
};

} // namespace platform
