#include "game/main/Main.hpp"
#include "framework/Core.hpp"
#include "framework/DebugSwitches.hpp"
#include "framework/controllers/ServerDate.hpp"
#include "framework/natives/RunnerBridge.hpp"
#include "framework/natives/media/AudioPool.hpp"
#include "framework/natives/media/NativeSounds.hpp"
#include "framework/natives/media/PlatformSoundAdapters.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "game/songplayer/ImageCache.hpp"
#include "platform/app/AppRunner.hpp"
#include "platform/app/InputScript.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/core/CompletionQueue.hpp"
#include "platform/io/PictureLoader.hpp"
#include "platform/net/HttpClient.hpp"

#include <cstdlib>

#include <iostream>
#include <random>

namespace {

// The note player and the interface sounds on the run's mixer. They go, with every service
// that holds them, before the audio system does.
class SoundServices {
public:
    explicit SoundServices(platform::AudioSystem& audio) {
        halcyon::NativeSounds::setPlayer(std::make_shared<halcyon::MixerSoundPlayer>(audio));
        halcyon::AudioPool::setOutput(std::make_shared<halcyon::MixerEffectOutput>(audio));
    }
    ~SoundServices() {
        halcyon::SingletonRegistry::instance().resetAll();
        halcyon::NativeSounds::setPlayer(nullptr);
        halcyon::AudioPool::setOutput(nullptr);
    }
    SoundServices(const SoundServices&) = delete;
    SoundServices& operator=(const SoundServices&) = delete;
};

int runGame(const platform::AppOptions& options) {
    platform::AppRunner runner(options);
    runner.stage().setBackgroundColor(0xE6D7D0);
    auto& loop = runner.frameLoop();

    platform::CompletionQueue completions;
    loop.add(platform::FramePhase::Completions, [&completions](double) { completions.drain(); });
    platform::AudioSystem::Options audioOptions;
    audioOptions.headless = options.headless;
    audioOptions.installDir = options.installDir;
    audioOptions.audioOut = options.audioOut;
    platform::AudioSystem audio(completions, runner.clock(), audioOptions);
    if (const auto error = audio.audioOutError(); !error.empty()) {
        std::cerr << "keyrush: --audio-out: " << error << "\n";
        return 1;
    }
    audio.install(loop);
    const SoundServices sounds(audio);
    // A window decodes pictures on a worker; a headless run decodes them between frames, so
    // every run shows them on the same frame.
    std::shared_ptr<platform::PictureLoader> pictureLoader;
    if (!options.headless) {
        pictureLoader = std::make_shared<platform::PictureLoader>(completions);
        keyrush::ImageCache::getInstance().useLoader(pictureLoader);
    }

    // The trusted date asks over HTTP, moved on once a frame; its counter is the run's clock.
    // The runner's client (its answers land on the next frame headless; --service-base-url
    // rebases its addresses), held without owning it: the runner outlives every singleton.
    auto& serverDate = halcyon::ServerDate::getInstance();
    serverDate.setHttpClient(std::shared_ptr<platform::HttpClient>(std::shared_ptr<void>(), &runner.http()));
    serverDate.setMonotonicClock([&runner] { return runner.clock().nowSeconds() * 1000.0; });
    std::optional<std::string> dateEndpointUrl;
    if (halcyon::DebugSwitches::settable && options.serviceBaseUrl.empty()) {
        // Development runs and tests point the date at a server of their own; set but empty,
        // nothing is asked at all.
        if (const char* url = std::getenv("KEYRUSH_DATE_ENDPOINT_URL"); url != nullptr) {
            dateEndpointUrl = url;
            serverDate.setEndpoint(*dateEndpointUrl);
        }
        if (const char* url = std::getenv("KEYRUSH_CONNECTION_TEST_URL"); url != nullptr) {
            serverDate.setConnectionTestUrl(url);
        }
    }

    const halcyon::RunnerBridge bridge(runner);
    halcyon::CoreContext context = bridge.coreContext();
    context.fetchServerDate = [] {
        halcyon::ServerDate::getInstance().fetch();
    };
    // The game lays out for its window, not for the monitor the window sits on.
    context.screenWidth = runner.stage().pixelWidth();
    context.screenHeight = runner.stage().pixelHeight();
    if (const auto& problems = bridge.switchProblems(); !problems.empty()) {
        std::cerr << "keyrush: " << problems;
        runner.report().addError(problems);
    }

    keyrush::Main::Options mainOptions;
    mainOptions.installDir = options.installDir;
    mainOptions.dataDir = options.dataDir;
    mainOptions.clock = &runner.clock();
    // Headless runs repeat exactly; a player's game draws differently on every start (its
    // seven-digit player id, which the operator's gifts are addressed to, is one of the draws).
    mainOptions.seed = options.seedGiven || options.headless ? options.seed : std::random_device{}();
    mainOptions.switches = bridge.debugSwitches();
    mainOptions.dateEndpointUrl = dateEndpointUrl;
    mainOptions.http = &runner.http(); // answers --service-base-url
    mainOptions.markFrameShown = [&runner](const std::string& name) {
        runner.markFrameShown(name);
    };
    mainOptions.dueTimeBefore = [&runner](double secondsAgo) -> std::optional<double> {
        return runner.clock().nowSeconds() - secondsAgo;
    };
    mainOptions.frameNumber = [&runner] {
        return runner.frame();
    };
    mainOptions.reportAdd = [&runner](const std::string& key, nlohmann::json entry) {
        if (key == "screens" && entry == "PlayablePianoScreen") {
            runner.markFrameShown("firstGameFrame"); // the start-up figure
        }
        if (key == "screens" && entry == "PreloadScreen") {
            runner.markFrameShown("titleFrame");
        }
        if (key == "screens" && entry == "HomeScreen") {
            runner.markFrameShown("homeFrame");
        }
        runner.report().add(key, std::move(entry));
    };
    mainOptions.reportSet = [&runner](const std::string& key, nlohmann::json value) {
        runner.report().set(key, std::move(value));
    };

    auto game = std::make_shared<keyrush::Main>(context, mainOptions);
    halcyon::Core::getInstance().setSoundEffects(halcyon::AudioPool::getShared());
    runner.stage().addChild(game);
    if (!game->start()) {
        std::cerr << "keyrush: the configuration could not be loaded\n";
    }
    int code = runner.run();
    game.reset();
    audio.closeAudioOut();
    if (const auto error = audio.audioOutError(); !error.empty()) {
        std::cerr << "keyrush: --audio-out: " << error << "\n";
        code = 1;
    }
    return code;
}

} // namespace

int main(int argc, char** argv) {
    platform::AppOptions options;
    try {
        options = platform::AppOptions::parse(argc, argv);
        if (options.help) {
            std::cout << platform::AppOptions::helpText();
            return 0;
        }
    } catch (const platform::OptionsError& e) {
        std::cerr << "keyrush: " << e.what() << "\n" << platform::AppOptions::usage() << "\n";
        return 2;
    }
    try {
        return runGame(options);
    } catch (const platform::ScriptError& e) {
        std::cerr << "keyrush: " << e.what() << "\n";
        return 2;
    } catch (const platform::AppError& e) {
        std::cerr << "keyrush: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "keyrush: " << e.what() << "\n";
        return 1;
    }
}
