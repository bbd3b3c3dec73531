/*
 * Drives a whole run of the program, from opening its output to the exit code. The constructor
 * opens either a window with a steady clock or an off-screen surface with a virtual one, then
 * hooks input, stage and drawing into the phases of the frame loop; run() numbers the frames and
 * steps that loop until the limit or a quit. Both modes share the stage, the router and the
 * report, and differ in where pixels live, what time a frame takes and when screenshots are read.
 * The frame number is the common key: script events, screenshots and start-up marks are all
 * matched against it. Failures collected in the report decide the exit code at the end.
 */
#include "platform/app/AppRunner.hpp"

#include "platform/core/ProcessClock.hpp"
#include "platform/device/DeviceInfo.hpp"
#include "platform/device/KeepAwake.hpp"
#include "platform/display/ImageFile.hpp"
#include "platform/display/PictureLibrary.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace platform {

namespace {

// Compares in lower case, so shot.JPG is a JPEG; a path with another extension or none is saved as
// PNG. The lambda takes unsigned char because tolower is undefined for negative char values.
bool isJpegPath(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".jpg" || ext == ".jpeg";
}

} // namespace

// The initializers lean on the declaration order in the class: options_ comes first because pacer_
// and http_ read it, and stage_ comes before router_ and sdlInput_, which are built on it. Script
// errors surface before a window or surface is opened.
AppRunner::AppRunner(AppOptions options)
    : options_(std::move(options))
    , pacer_(
          options_.fps,
          [] {
              return static_cast<double>(SDL_GetPerformanceCounter()) /
                     static_cast<double>(SDL_GetPerformanceFrequency());
          },
          [](double seconds) { SDL_Delay(static_cast<Uint32>(seconds * 1000.0)); })
    , stage_(std::make_shared<Stage>())
    , router_(*stage_)
    , sdlInput_(router_, *stage_)
    , http_([this] {
        HttpSettings settings;
        settings.serviceBaseUrl = options_.serviceBaseUrl;
        return settings;
    }()) {
    http_.install(loop_);
    if (!options_.script.empty()) {
        script_.emplace(InputScript::load(options_.script));
        script_->setResize([this](int width, int height) { resizeTo(width, height); });
        script_->setWindowKey([this](int key, int modifiers) { pressWindowKey(key, modifiers); });
    }
    if (options_.headless) {
        openHeadless(options_.width, options_.height);
        auto clock = std::make_unique<VirtualClock>();
        // clock_ owns the object; this bare pointer is kept to advance it, and being non-null is
        // how run() recognises a headless run.
        virtualClock_ = clock.get();
        clock_ = std::move(clock);
    } else {
        openWindow();
        clock_ = std::make_unique<SteadyClock>();
    }
    // Needs the SDL renderer made by openHeadless or openWindow. surface_ is null with a window,
    // so the call below then passes null.
    renderer_ = std::make_unique<Renderer>(sdlRenderer_.get());
    renderer_->setSoftwareSurface(surface_.get());
    PictureLibrary::getInstance().setDirectory(std::filesystem::path(options_.installDir) / "assets" /
                                               "library");
    // Read only now because the stage gets its real size, and with it its scale, while the output
    // is being opened.
    PictureLibrary::getInstance().setDisplayScale(stage_->displayScale());

    report_.set("headless", options_.headless);
    report_.set("size", std::to_string(stage_->pixelWidth()) + "x" + std::to_string(stage_->pixelHeight()));
    report_.set("seed", options_.seed);
    report_.set("os", DeviceInfo::osDescription());
    report_.set("runtime", DeviceInfo::runtimeVersion());
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(sdlRenderer_.get(), &info) == 0 && info.name != nullptr) {
        report_.set("renderer",
                    std::string(info.name) + (renderer_->premultiplied() ? " (premultiplied)" : ""));
    }

    // The stage keeps the screen awake while in the foreground.
    stage_->addEventListener(Event::ACTIVATE, Listener(ListenerToken{this, 1}, [this](Event&) {
                                 if (!options_.headless) {
                                     KeepAwake::set(true);
                                 }
                             }));
    stage_->addEventListener(Event::DEACTIVATE, Listener(ListenerToken{this, 2}, [this](Event&) {
                                 if (!options_.headless) {
                                     KeepAwake::set(false);
                                 }
                             }));

    loop_.add(FramePhase::Events, [this](double) {
        if (!options_.headless) {
            pollEvents();
        }
        if (script_) {
            script_->deliver(frame_, router_);
        }
    });
    loop_.add(FramePhase::Tasks, [this](double dt) { stage_->enterFrame(dt); });
    loop_.add(FramePhase::Render, [this](double) {
        renderer_->render(*stage_);
        if (!options_.headless) {
            takeScreenshots(); // read back before present: the back buffer is undefined after it
        }
        SDL_RenderPresent(sdlRenderer_.get());
        // Headless screenshots read the surface directly, and SDL may hold drawing commands back
        // until present flushes them, so the picture is complete only here.
        if (options_.headless) {
            takeScreenshots();
        }
        recordShownMarks();
    });
}

// The order matters: renderer_ uses the SDL renderer, which in turn draws into the window or
// surface, so each goes before what it stands on. The resets are explicit because the members
// would otherwise be destroyed after this body, when the video subsystem has already been shut
// down.
AppRunner::~AppRunner() {
    renderer_.reset();
    sdlRenderer_.reset();
    window_.reset();
    surface_.reset();
    if (videoInit_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

// The software renderer draws into surface_ without owning it, so the surface has to outlive it.
// On a resize the caller must have released the old pair first, renderer before surface.
void AppRunner::openHeadless(int width, int height) {
    surface_.reset(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!surface_) {
        throw AppError(std::string("cannot make a ") + std::to_string(width) + "x" + std::to_string(height) +
                       " off-screen surface: " + SDL_GetError());
    }
    sdlRenderer_.reset(SDL_CreateSoftwareRenderer(surface_.get()));
    if (!sdlRenderer_) {
        throw AppError(std::string("cannot make the software renderer: ") + SDL_GetError());
    }
    stage_->resize(width, height);
}

// With a window, full screen is left first, since the requested size applies to a normal window.
// The stage then follows the size actually obtained, which may differ from the one asked for.
void AppRunner::resizeTo(int width, int height) {
    if (!options_.headless) {
        SDL_SetWindowFullscreen(window_.get(), 0);
        SDL_SetWindowSize(window_.get(), width, height);
        resizeToOutput();
        return;
    }
    // The software renderer draws into one surface of one size: both are made again, and the
    // pictures are uploaded again to the new renderer.
    renderer_.reset();
    sdlRenderer_.reset();
    surface_.reset();
    openHeadless(width, height);
    renderer_ = std::make_unique<Renderer>(sdlRenderer_.get());
    renderer_->setSoftwareSurface(surface_.get());
    PictureLibrary::getInstance().setDisplayScale(stage_->displayScale());
}

// Works on the space left inside the window's frame. With 1920x1040 usable and a 30-pixel title
// bar, the room is 1920x1010; the width would allow a height of 2560, so the height is 1010 and
// the width 757, placed 581 from the left. If the usable area cannot be read, the window keeps its
// size. The minimum height wins over the room on a very small screen, and the max(0, ...) terms
// then keep the offset from going negative.
void AppRunner::fitWindowToScreen() {
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_.get()));
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
        return;
    }
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    if (SDL_GetWindowBordersSize(window_.get(), &top, &left, &bottom, &right) != 0) {
        top = left = bottom = right = 0; // no window manager, or it does not say
    }
    const int roomW = usable.w - left - right;
    const int roomH = usable.h - top - bottom;
    const int height = std::max(MIN_WINDOW_HEIGHT, std::min(roomH, roomW * 4 / 3));
    const int width = height * 3 / 4;
    SDL_SetWindowSize(window_.get(), width, height);
    SDL_SetWindowPosition(window_.get(), usable.x + left + std::max(0, (roomW - width) / 2),
                          usable.y + top + std::max(0, (roomH - height) / 2));
}

void AppRunner::toggleFullscreen() {
    const bool entering = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    if (entering) {
        // Has to be read before the switch, because afterwards SDL reports the full-screen size.
        SDL_GetWindowSize(window_.get(), &windowedWidth_, &windowedHeight_);
    }
    windowSettings_.fullscreen = entering;
    SDL_SetWindowFullscreen(window_.get(), entering ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!entering && windowedWidth_ > 0 && windowedHeight_ > 0) {
        // The size it had: without a window manager nothing else gives it back.
        SDL_SetWindowSize(window_.get(), windowedWidth_, windowedHeight_);
    }
    // A setting that cannot be saved goes into the report and the run carries on, with the switch
    // itself still made.
    if (!windowSettings_.save(options_.dataDir)) {
        report_.addError("cannot keep the window setting in " + options_.dataDir);
    }
    resizeToOutput();
}

// Goes from the video driver to the window, then the renderer, and ends by sizing the stage,
// because each step needs the one before. Every failure becomes an AppError whose text is meant
// for the person at the terminal.
void AppRunner::openWindow() {
    const std::string hint =
        "; run without a window with --headless, e.g. --headless --frames 600 --screenshot 300:shot.png";
    const char* forced = std::getenv("SDL_VIDEODRIVER");
#ifdef __linux__
    // Asked before SDL starts, so the message can name the missing variables. A driver forced
    // through SDL_VIDEODRIVER skips the test, as it may need neither display.
    if (forced == nullptr && std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        throw AppError("no display available (neither DISPLAY nor WAYLAND_DISPLAY is set)" + hint);
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw AppError(std::string("no display available (") + SDL_GetError() + ")" + hint);
    }
    // Set as soon as the subsystem is up, so the destructor gives it back.
    videoInit_ = true;
    // SDL falls back to drivers that show nothing; only someone who asked for one gets it.
    const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy") && (forced == nullptr || driver != forced)) {
        throw AppError("no display available (only SDL's " + driver + " video driver)" + hint);
    }
    // Created hidden so that the first fitting happens before the player sees the window.
    window_.reset(SDL_CreateWindow("KeyRush", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width,
                                   options_.height,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN));
    if (!window_) {
        throw AppError(std::string("cannot open a window (") + SDL_GetError() +
                       "); run with --headless instead");
    }
    SDL_SetWindowMinimumSize(window_.get(), MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT);
    if (!options_.sizeGiven) {
        fitWindowToScreen();
    }
    windowSettings_ = WindowSettings::load(options_.dataDir);
    SDL_ShowWindow(window_.get());
    if (!options_.sizeGiven) {
        fitWindowToScreen(); // again, now that the window manager has told the frame's size
    }
    // Vertical sync only where the monitor refreshes at the game's rate; elsewhere the pacer
    // holds each frame to its deadline.
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_.get());
    // If the display is unknown, mode stays zeroed, vertical sync is not requested and the report
    // shows a refresh rate of 0.
    const bool refreshFits = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 &&
                             pacer_.refreshMatches(mode.refresh_rate);
    report_.set("refreshRate", mode.refresh_rate);
    Uint32 flags = SDL_RENDERER_ACCELERATED;
    if (refreshFits) {
        flags |= SDL_RENDERER_PRESENTVSYNC;
    }
    sdlRenderer_.reset(SDL_CreateRenderer(window_.get(), -1, flags));
    if (!sdlRenderer_) {
        // Second try without acceleration, for machines whose graphics driver offers none. It does
        // not ask for vertical sync.
        sdlRenderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    }
    if (!sdlRenderer_) {
        throw AppError(std::string("cannot draw into the window (") + SDL_GetError() + ")");
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdlRenderer_.get(), &info);
    // Takes what the renderer says it got, not what was asked for: sync can be refused, and the
    // pacer must know whether present really waits.
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    pacer_.setPresentPaces(vsync_);
    KeepAwake::set(true);
    if (windowSettings_.fullscreen) {
        // Remembers the windowed size first, as toggleFullscreen does, so leaving a full screen
        // restored from the settings has a size to go back to.
        SDL_GetWindowSize(window_.get(), &windowedWidth_, &windowedHeight_);
        SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    resizeToOutput();
}

// Brings the stage, the pointer scaling and the picture scale in line with the output. The
// renderer counts pixels and the window counts screen points: a 768-point window with 1536 pixels
// across gives a ratio of 2. A zero window dimension falls back to 1.0 rather than dividing by it.
void AppRunner::resizeToOutput() {
    int pw = 0;
    int ph = 0;
    int ww = 0;
    int wh = 0;
    // The renderer may not have seen the change yet (a full-screen switch before the first frame).
    SDL_RenderSetViewport(sdlRenderer_.get(), nullptr);
    SDL_GetRendererOutputSize(sdlRenderer_.get(), &pw, &ph);
    SDL_GetWindowSize(window_.get(), &ww, &wh);
    stage_->resize(pw, ph);
    sdlInput_.setPixelRatio(ww > 0 ? static_cast<double>(pw) / ww : 1.0,
                            wh > 0 ? static_cast<double>(ph) / wh : 1.0);
    PictureLibrary::getInstance().setDisplayScale(stage_->displayScale());
}

// Goes through SDL's queue so that a scripted Alt+Return or F11 takes the same path as a real one.
// A headless run has no window to address, so the line is recorded as a failure and the run
// continues.
void AppRunner::pressWindowKey(int key, int modifiers) {
    if (!window_) {
        fail("a window-key line needs a window (run without --headless)");
        return;
    }
    SDL_Event ev{};
    ev.key.windowID = SDL_GetWindowID(window_.get());
    ev.key.keysym.sym = key;
    ev.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    ev.key.keysym.mod = static_cast<Uint16>(modifiers);
    // Both halves are queued, press before release, so the key is not left held down.
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        ev.type = type;
        ev.key.type = type;
        ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        if (SDL_PushEvent(&ev) < 0) {
            fail(std::string("cannot queue a window key: ") + SDL_GetError());
            return;
        }
    }
    pollEvents(); // the same handling as a key the player pressed
}

// Empties the queue. A quit only raises the flag, which run() tests before the next frame, so the
// current frame is still finished.
void AppRunner::pollEvents() {
    SDL_Event ev;
    while (SDL_PollEvent(&ev) != 0) {
        if (ev.type == SDL_QUIT) {
            quit_ = true;
        } else if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            resizeToOutput();
        } else if (ev.type == SDL_KEYDOWN && ev.key.repeat == 0 &&
                   (ev.key.keysym.sym == SDLK_F11 ||
                    (ev.key.keysym.sym == SDLK_RETURN && (ev.key.keysym.mod & KMOD_ALT) != 0))) {
            toggleFullscreen(); // the window's own key: the game never sees it
        } else if (ev.type == SDL_KEYUP &&
                   (ev.key.keysym.sym == SDLK_F11 ||
                    (ev.key.keysym.sym == SDLK_RETURN && (ev.key.keysym.mod & KMOD_ALT) != 0))) {
            continue;
        } else {
            sdlInput_.handle(ev);
        }
    }
}

// Headless, the pixels come from the surface; with a window they are read back from the renderer,
// which has to happen before present. A failed read returns an empty image.
PixelImage AppRunner::screenPixels() {
    if (surface_) {
        return ImageFile::fromSurface(surface_.get(), ImageFile::SurfaceAlpha::Opaque);
    }
    PixelImage img;
    SDL_GetRendererOutputSize(sdlRenderer_.get(), &img.width, &img.height);
    img.rgba.resize(img.stride() * static_cast<std::size_t>(img.height));
    // RGBA32 means the bytes R, G, B, A in memory on either byte order, which is why the alpha
    // values sit at 3, 7, 11 and so on.
    if (SDL_RenderReadPixels(sdlRenderer_.get(), nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(),
                             static_cast<int>(img.stride())) != 0) {
        return {};
    }
    for (std::size_t i = 3; i < img.rgba.size(); i += 4) {
        img.rgba[i] = 255; // the window is opaque
    }
    return img;
}

// Looks through the whole list each frame, so the requests may come in any order and several files
// can be asked for the same frame.
void AppRunner::takeScreenshots() {
    for (const auto& shot : options_.screenshots) {
        if (shot.frame != frame_) {
            continue;
        }
        const PixelImage img = screenPixels();
        const bool ok = isJpegPath(shot.path) ? ImageFile::saveJpeg(img, shot.path, 90)
                                              : ImageFile::savePng(img, shot.path);
        if (ok) {
            report_.add("screenshots", {{"frame", shot.frame}, {"path", shot.path}});
        } else {
            fail("cannot write the screenshot of frame " + std::to_string(shot.frame) + " to " + shot.path +
                 ": " + SDL_GetError());
        }
    }
}

// Does not stop the run, but the error it adds to the report makes run() return 1.
void AppRunner::fail(const std::string& message) {
    std::fprintf(stderr, "keyrush: %s\n", message.c_str());
    report_.addError(message);
}

// The name may be queued twice within one frame; recordShownMarks checks again and keeps the
// first.
void AppRunner::markFrameShown(const std::string& name) {
    if (!report_.document().contains(name + "Ms")) {
        pendingMarks_.push_back(name);
    }
}

void AppRunner::recordShownMarks() {
    if (pendingMarks_.empty()) {
        return;
    }
    // Taken once, so all marks of a frame share one time, rounded to a tenth: 1234.56 becomes
    // 1234.6.
    const double ms = std::round(ProcessClock::millisecondsSinceStart() * 10.0) / 10.0;
    for (const auto& name : pendingMarks_) {
        if (!report_.document().contains(name + "Ms")) {
            report_.set(name, frame_);
            report_.set(name + "Ms", ms);
        }
    }
    pendingMarks_.clear();
}

// Counts the frame before running it, so the first is 1 and frame_ still names the last one when
// the loop ends. With a limit of 600, the test lets 599 through and stops at 600.
int AppRunner::run() {
    const double step = pacer_.step();
    while (!quit_ && (!options_.frames || frame_ < *options_.frames)) {
        ++frame_;
        double dt = step;
        if (virtualClock_ == nullptr) {
            // Caps what a stall can do: after two seconds of standstill the game moves on by 0.25
            // s, not by the whole gap.
            dt = std::clamp(pacer_.beginFrame(), 0.0, 0.25);
        } else {
            // Waits in real time while virtual time stands still, so how fast a server answers has
            // less effect on which frame sees the reply.
            http_.settle(HEADLESS_HTTP_WAIT_MS);
        }
        loop_.runFrame(dt);
        // Advanced after the frame, so during frame N the clock has made N - 1 steps.
        if (virtualClock_ != nullptr) {
            virtualClock_->advance(step);
        }
    }
    if (virtualClock_ == nullptr) {
        const auto f = pacer_.figures();
        report_.set("framePacing", {{"fps", options_.fps},
                                    {"vsync", vsync_},
                                    {"presentWaits", pacer_.presentPaces()},
                                    {"intervals", f.intervals},
                                    {"meanMs", f.meanMs},
                                    {"medianMs", f.medianMs},
                                    {"p99Ms", f.p99Ms},
                                    {"maxMs", f.maxMs}});
    }
    // A request beyond the last frame would otherwise go unnoticed. It has to be checked before
    // the report is written, so that these errors are listed in it.
    for (const auto& shot : options_.screenshots) {
        if (shot.frame > frame_) {
            fail("no screenshot of frame " + std::to_string(shot.frame) + ": the run ended at frame " +
                 std::to_string(frame_));
        }
    }
    report_.setFramesRun(frame_);
    // Cleared so that a value left by an earlier call is not given as the reason the write failed.
    errno = 0;
    if (!options_.report.empty() && !report_.write(options_.report)) {
        std::fprintf(stderr, "keyrush: cannot write the report to %s: %s\n", options_.report.c_str(),
                     errno != 0 ? std::strerror(errno) : "write failed");
        return 1;
    }
    return report_.errorCount() == 0 ? 0 : 1;
}

} // namespace platform
