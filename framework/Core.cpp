/*
 * Takes the runner's context at start-up, fills in what was left empty, starts the frame updates
 * and records which platform the program runs on. After that it serves as the shared point for
 * frame rate, debug logging, debug keys, tweens and button sounds. Raising the debug level is what
 * connects the key presses, and they lead to the listener dump or a snapshot.
 */
#include "framework/Core.hpp"

#include "framework/controllers/EventManager.hpp"
#include "framework/controllers/Updater.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/display/WindowLayout.hpp"

#include "platform/display/Stage.hpp"
#include "platform/tween/TweenEngine.hpp"

#include <cstdio>

HALCYON_REGISTER_CLASS(halcyon::Core, "halcyon::Core")

namespace halcyon {

Core::Core() = default;

Core::~Core() {
    // A game still on the stage at exit goes with the stage; its going calls back into the Core
    // (forgetGame, sound effects, tweens), so that must happen before any member is destroyed.
    context_.stage.reset();
}

void Core::init(Game& game, CoreContext context) {
    game_ = &game;
    // The whole context is replaced, so a tween engine that tweens() made earlier is not carried
    // over.
    context_ = std::move(context);
    setFrameRate(context_.frameRate);
    if (context_.stage) {
        // The closures below are kept by the context and by the stage itself. A strong pointer in
        // them would keep the stage alive after the destructor has reset its own.
        std::weak_ptr<platform::Stage> weakStage = context_.stage;
        auto onStage = [weakStage](const std::string& type) {
            return [weakStage, type](const EventCallback& cb) {
                if (auto stage = weakStage.lock()) {
                    listen(*stage, type, cb);
                }
            };
        };
        // A hook given by the runner wins; the stage's own events only fill the gaps.
        if (!context_.subscribeKeyDown) {
            context_.subscribeKeyDown = onStage(Event::KEY_DOWN);
        }
        if (!context_.subscribeActivate) {
            context_.subscribeActivate = onStage(Event::ACTIVATE);
        }
        if (!context_.subscribeDeactivate) {
            context_.subscribeDeactivate = onStage(Event::DEACTIVATE);
        }
        context_.stage->addEventListener(
            Event::RESIZE, platform::Listener(platform::ListenerToken{this, 1}, [weakStage](Event&) {
                if (auto stage = weakStage.lock()) {
                    WindowLayout::onResize(*stage);
                }
            }));
    }
    // Only an engine made here is installed on the frame loop; one handed in is left as it came.
    if (!context_.tweens) {
        context_.tweens = std::make_shared<platform::TweenEngine>();
        if (context_.frameLoop != nullptr) {
            context_.tweens->install(*context_.frameLoop);
        }
    }
    if (context_.alignStageToBottom) {
        context_.alignStageToBottom();
    }
    // The stage is preferred as the source of updates, and the bare loop serves runs without one.
    // With neither, the Updater is not initialised here.
    if (context_.stage) {
        Updater::getInstance().init(*context_.stage);
    } else if (context_.frameLoop != nullptr) {
        Updater::getInstance().init(*context_.frameLoop);
    }
    setDebugLevel(DEBUG_LEVEL_NONE);
    if (context_.useTouchPoints) {
        context_.useTouchPoints();
    }
    if (context_.keepAwake) {
        context_.keepAwake();
    }
    if (context_.fetchServerDate) {
        context_.fetchServerDate();
    }
    if (context_.initNativeExtensions) {
        context_.initNativeExtensions();
    }
    // Until this point getPlatform() still gives the desktop default, also to the hooks called
    // above.
    platform_ = detectPlatform(context_.osDescription, context_.runtimeVersion);
}

// The system is tested before the runtime, so a Windows or Mac OS description means desktop
// whatever the runtime says. "Linux" with a runtime starting "AND" passes both tests and ends as
// Android; an unknown system with another runtime ends as iOS.
std::string Core::detectPlatform(std::string_view osDescription, std::string_view runtimeVersion) {
    const bool androidRuntime = runtimeVersion.substr(0, 3) == "AND";
    if (osDescription.find("Windows") != std::string_view::npos ||
        osDescription.find("Mac OS") != std::string_view::npos) {
        return PLATFORM_DESKTOP;
    }
    // A Linux desktop is a desktop; Android also reports Linux, but its runtime says so.
    if (osDescription.find("Linux") != std::string_view::npos && !androidRuntime) {
        return PLATFORM_DESKTOP;
    }
    return androidRuntime ? PLATFORM_ANDROID : PLATFORM_IOS;
}

// Zero and negative rates are ignored, which keeps the division valid and the former rate in
// place. At 30 frames a second fpsRelative is 2.0, at 120 it is 0.5.
void Core::setFrameRate(int value) {
    if (value <= 0) {
        return;
    }
    fps = value;
    fpsRelative = 60.0 / value;
}

void Core::setDebugLevel(int level) {
    if (level == debugLevel_) {
        return;
    }
    if (level >= DEBUG_LEVEL_LOG_AND_SHORTCUTS) {
        if (!keyHandlerSubscribed_ && context_.subscribeKeyDown) {
            // The flag keeps a later drop and rise of the level from subscribing the handler
            // twice.
            keyHandlerSubscribed_ = true;
            // shared_from_this needs this Core to be owned by a shared_ptr already, so this level
            // cannot be set from its constructor.
            auto self = std::static_pointer_cast<Core>(shared_from_this());
            context_.subscribeKeyDown(EventCallback::bind(self, &Core::onKeyDown));
        }
        log(*this, "Keyboard shortcuts enabled!"); // judged by the level before this call
    }
    debugLevel_ = level;
}

void Core::logFromClass(std::type_index sourceClass, std::string_view message) {
    if (debugLevel_ < DEBUG_LEVEL_LOG_ONLY) {
        return;
    }
    std::string name = ClassRegistry::instance().qualifiedName(sourceClass);
    // Cuts at the last "::" and keeps the colons, so "halcyon::Core" is logged as "[::Core]".
    if (auto pos = name.rfind("::"); pos != std::string::npos) {
        name = name.substr(pos);
    }
    print("[HALCYON] [" + name + "] " + std::string(message));
}

// A sink replaces stdout altogether and gets the line without a newline. On stdout each line is
// flushed, so it is not held in the buffer if the process stops abruptly.
void Core::print(const std::string& line) const {
    if (logSink_) {
        logSink_(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void Core::onKeyDown(Event& event) {
    if (event.keyCode == KEY_E) {
        print(EventManager::getInstance().dumpText());
    } else if (event.keyCode == KEY_P) {
        // The runner's own snapshot hook goes first; without it the stage is saved through the
        // ViewPort, and with neither the key does nothing.
        if (context_.saveSnapshot) {
            context_.saveSnapshot();
        } else if (context_.stage) {
            const auto saved = ViewPort::getInstance().getAndSaveSnapShot(*context_.stage);
            log(ViewPort::getInstance(),
                saved ? "Snapshot saved: " + saved->string() : "Snapshot could not be saved.");
        }
    }
}

// Makes an engine on first use, so the reference is valid even before init; an engine made here is
// not attached to a frame loop.
platform::TweenEngine& Core::tweens() {
    if (!context_.tweens) {
        context_.tweens = std::make_shared<platform::TweenEngine>();
    }
    return *context_.tweens;
}

void Core::forgetGame(const Game& game) {
    // Compared by address, so another Game going away does not clear the registered one.
    if (game_ == &game) {
        game_ = nullptr;
    }
}

void Core::setSoundEffects(std::shared_ptr<SoundEffects> effects) {
    // Null becomes the silent player, so soundEffects_ is never null and its users need no check.
    soundEffects_ = effects ? std::move(effects) : std::make_shared<SilentSoundEffects>();
}

void Core::playButtonSound() const {
    if (!UI_SOUND_BUTTON.empty()) {
        soundEffects_->play(UI_SOUND_BUTTON);
    }
}

} // namespace halcyon
