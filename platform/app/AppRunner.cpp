#include "platform/app/AppRunner.hpp"

#include "platform/core/ProcessClock.hpp"
#include "platform/device/DeviceInfo.hpp"
#include "platform/device/KeepAwake.hpp"
#include "platform/display/ImageFile.hpp"
#include "platform/display/PictureLibrary.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace platform {

namespace {

bool isJpegPath(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".jpg" || ext == ".jpeg";
}

} // namespace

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
    }
    if (options_.headless) {
        openHeadless();
        auto clock = std::make_unique<VirtualClock>();
        virtualClock_ = clock.get();
        clock_ = std::move(clock);
    } else {
        openWindow();
        clock_ = std::make_unique<SteadyClock>();
    }
    renderer_ = std::make_unique<Renderer>(sdlRenderer_.get());
    renderer_->setSoftwareSurface(surface_.get());
    PictureLibrary::getInstance().setDirectory(std::filesystem::path(options_.installDir) / "assets" /
                                               "library");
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
        if (options_.headless) {
            takeScreenshots();
        }
        recordShownMarks();
    });
}

AppRunner::~AppRunner() {
    renderer_.reset();
    sdlRenderer_.reset();
    window_.reset();
    surface_.reset();
    if (videoInit_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void AppRunner::openHeadless() {
    surface_.reset(
        SDL_CreateRGBSurfaceWithFormat(0, options_.width, options_.height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!surface_) {
        throw AppError(std::string("cannot make a ") + std::to_string(options_.width) + "x" +
                       std::to_string(options_.height) + " off-screen surface: " + SDL_GetError());
    }
    sdlRenderer_.reset(SDL_CreateSoftwareRenderer(surface_.get()));
    if (!sdlRenderer_) {
        throw AppError(std::string("cannot make the software renderer: ") + SDL_GetError());
    }
    stage_->resize(options_.width, options_.height);
}

void AppRunner::openWindow() {
    const std::string hint =
        "; run without a window with --headless, e.g. --headless --frames 600 --screenshot 300:shot.png";
    const char* forced = std::getenv("SDL_VIDEODRIVER");
#ifdef __linux__
    if (forced == nullptr && std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        throw AppError("no display available (neither DISPLAY nor WAYLAND_DISPLAY is set)" + hint);
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw AppError(std::string("no display available (") + SDL_GetError() + ")" + hint);
    }
    videoInit_ = true;
    // SDL falls back to drivers that show nothing; only someone who asked for one gets it.
    const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy") && (forced == nullptr || driver != forced)) {
        throw AppError("no display available (only SDL's " + driver + " video driver)" + hint);
    }
    window_.reset(SDL_CreateWindow("KeyRush", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width,
                                   options_.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window_) {
        throw AppError(std::string("cannot open a window (") + SDL_GetError() +
                       "); run with --headless instead");
    }
    // Vertical sync only where the monitor refreshes at the game's rate; elsewhere the pacer
    // holds each frame to its deadline.
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_.get());
    const bool refreshFits = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 &&
                             pacer_.refreshMatches(mode.refresh_rate);
    report_.set("refreshRate", mode.refresh_rate);
    Uint32 flags = SDL_RENDERER_ACCELERATED;
    if (refreshFits) {
        flags |= SDL_RENDERER_PRESENTVSYNC;
    }
    sdlRenderer_.reset(SDL_CreateRenderer(window_.get(), -1, flags));
    if (!sdlRenderer_) {
        sdlRenderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    }
    if (!sdlRenderer_) {
        throw AppError(std::string("cannot draw into the window (") + SDL_GetError() + ")");
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdlRenderer_.get(), &info);
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    pacer_.setPresentPaces(vsync_);
    KeepAwake::set(true);
    resizeToOutput();
}

void AppRunner::resizeToOutput() {
    int pw = 0;
    int ph = 0;
    int ww = 0;
    int wh = 0;
    SDL_GetRendererOutputSize(sdlRenderer_.get(), &pw, &ph);
    SDL_GetWindowSize(window_.get(), &ww, &wh);
    stage_->resize(pw, ph);
    sdlInput_.setPixelRatio(ww > 0 ? static_cast<double>(pw) / ww : 1.0,
                            wh > 0 ? static_cast<double>(ph) / wh : 1.0);
    PictureLibrary::getInstance().setDisplayScale(stage_->displayScale());
}

void AppRunner::pollEvents() {
    SDL_Event ev;
    while (SDL_PollEvent(&ev) != 0) {
        if (ev.type == SDL_QUIT) {
            quit_ = true;
        } else if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            resizeToOutput();
        } else {
            sdlInput_.handle(ev);
        }
    }
}

PixelImage AppRunner::screenPixels() {
    if (surface_) {
        return ImageFile::fromSurface(surface_.get(), ImageFile::SurfaceAlpha::Opaque);
    }
    PixelImage img;
    SDL_GetRendererOutputSize(sdlRenderer_.get(), &img.width, &img.height);
    img.rgba.resize(img.stride() * static_cast<std::size_t>(img.height));
    if (SDL_RenderReadPixels(sdlRenderer_.get(), nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(),
                             static_cast<int>(img.stride())) != 0) {
        return {};
    }
    for (std::size_t i = 3; i < img.rgba.size(); i += 4) {
        img.rgba[i] = 255; // the window is opaque
    }
    return img;
}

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
            report_.addError("cannot write the screenshot of frame " + std::to_string(shot.frame) + " to " +
                             shot.path + ": " + SDL_GetError());
        }
    }
}

void AppRunner::markFrameShown(const std::string& name) {
    if (!report_.document().contains(name + "Ms")) {
        pendingMarks_.push_back(name);
    }
}

void AppRunner::recordShownMarks() {
    if (pendingMarks_.empty()) {
        return;
    }
    const double ms = std::round(ProcessClock::millisecondsSinceStart() * 10.0) / 10.0;
    for (const auto& name : pendingMarks_) {
        if (!report_.document().contains(name + "Ms")) {
            report_.set(name, frame_);
            report_.set(name + "Ms", ms);
        }
    }
    pendingMarks_.clear();
}

int AppRunner::run() {
    const double step = pacer_.step();
    while (!quit_ && (!options_.frames || frame_ < *options_.frames)) {
        ++frame_;
        double dt = step;
        if (virtualClock_ == nullptr) {
            dt = std::clamp(pacer_.beginFrame(), 0.0, 0.25);
        } else {
            http_.settle(HEADLESS_HTTP_WAIT_MS);
        }
        loop_.runFrame(dt);
        if (virtualClock_ != nullptr) {
            virtualClock_->advance(step);
        }
    }
    if (virtualClock_ == nullptr) {
        const auto f = pacer_.figures();
        report_.set("framePacing", {{"fps", options_.fps},
                                    {"vsync", vsync_},
                                    {"intervals", f.intervals},
                                    {"meanMs", f.meanMs},
                                    {"medianMs", f.medianMs},
                                    {"p99Ms", f.p99Ms},
                                    {"maxMs", f.maxMs}});
    }
    for (const auto& shot : options_.screenshots) {
        if (shot.frame > frame_) {
            report_.addError("no screenshot of frame " + std::to_string(shot.frame) +
                             ": the run ended at frame " + std::to_string(frame_));
        }
    }
    report_.setFramesRun(frame_);
    if (!options_.report.empty() && !report_.write(options_.report)) {
        return 1;
    }
    return report_.errorCount() == 0 ? 0 : 1;
}

} // namespace platform
