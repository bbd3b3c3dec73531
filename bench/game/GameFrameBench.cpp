// One frame of the game loop on a 16:9 screen, auto-played through a long run of tiles of
// mixed lengths, pairs included (tile moves, fills, note checks, row filling, pool traffic).
// The second scenario adds what a player hears and sees: every note goes through the note
// player to the mixer, which renders each frame's sound, and the screen is drawn; its interface
// sounds go through the sound pool to the mixer's ordinary output.
#include "bench/support/BenchGame.hpp"
#include "bench/support/SoftwareTarget.hpp"
#include "framework/Core.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/natives/media/AudioPool.hpp"
#include "framework/natives/media/NativeSounds.hpp"
#include "framework/natives/media/PlatformSoundAdapters.hpp"
#include "framework/templates/Game.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "game/music/Note.hpp"
#include "game/music/Song.hpp"
#include "game/music/TileSequence.hpp"
#include "game/play/GameEnvironment.hpp"
#include "game/play/PlayablePianoScreen.hpp"
#include "game/sound/NativeAudioCache.hpp"
#include "game/sound/Store.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/CompletionQueue.hpp"
#include "platform/core/FrameLoop.hpp"
#include "platform/display/PictureLibrary.hpp"
#include "platform/display/Stage.hpp"
#include "platform/tween/TweenEngine.hpp"

#include "tests/support/AllocationCounter.hpp"
#include "tests/support/GameFrame.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The game's interface sounds, counted on their way to the sound pool.
class CountedEffects final : public halcyon::SoundEffects {
public:
    void play(std::string_view path) override {
        ++played;
        halcyon::AudioPool::getInstance().play(path);
    }
    std::uint64_t played = 0;
};

constexpr double kFrameSeconds = 1.0 / 60.0;

using bench::BenchGame;

// The seven notes the bench's song uses, each with a sample of the piano.
constexpr std::array<const char*, 7> kPitches{"c", "d", "e", "f", "g", "a", "b"};

struct Scenario {
    int tiles = 4000;
    bool speedUps = false; // each pass ends in the bonus stage and a faster replay
    bool sound = false;
    int drawWidth = 0; // 0: nothing drawn
    int drawHeight = 0;
};

// A game screen playing itself, with what the scenario asks for around it.
class GameRun {
public:
    explicit GameRun(const Scenario& scenario) {
        // A 16:9 screen without timers; the stage is sized only when drawn.
        keyrush::testing::FrameOptions options;
        options.osDescription = "Linux";
        options.runtimeVersion = "SDL";
        options.screen = {1080, 1920};
        options.stage.reset();
        options.timers = false;
        options.pictureDirectory = KEYRUSH_BENCH_LIBRARY;
        if (scenario.drawWidth > 0) {
            // Translucent fills through SDL, as these figures have always been measured.
            target_ = std::make_unique<bench::SoftwareTarget>(
                "bench_game_frame", bench::SoftwareTarget::Options{.width = scenario.drawWidth,
                                                                   .height = scenario.drawHeight,
                                                                   .drawIntoSurface = false});
            if (!target_->ready()) {
                error = target_->error();
                return;
            }
            options.stage = keyrush::testing::ScreenSize{scenario.drawWidth, scenario.drawHeight};
        }
        frame_.startFrame(options);
        game_ = frame_.game;
        if (scenario.sound && !startSound()) {
            return;
        }

        auto song = std::make_shared<keyrush::Song>("Bench", "", 1, "bench", 120, 1.05, 8, 0, 1, 1.0);
        song->allowParallelTiles = true;
        auto sequence = std::make_shared<keyrush::TileSequence>();
        const double lengths[] = {1, 1, 2, 1, 1.5, 1, 3, 1, 1, 2.5};
        double at = 0.0;
        for (int i = 0; i < scenario.tiles; ++i) {
            keyrush::TileData data(at);
            data.lengthInTicks = lengths[i % 10];
            for (double o = 0.0; o < data.lengthInTicks; o += 0.5) {
                if (data.lengthInTicks > 1.0 || o == 0.0 || i % 7 == 3) {
                    notes_.emplace_back("l8", 4, kPitches[notes_.size() % kPitches.size()]);
                    data.addNote(notes_.back(), at + o);
                }
            }
            at += data.lengthInTicks;
            sequence->tiles.push_back(std::move(data));
        }
        auto& store = keyrush::Store::getInstance();
        auto chosen = std::make_shared<keyrush::ChosenGame>(
            keyrush::ChosenGame{song, sequence, std::nullopt, store.nativeAudioCache()});
        store.setChosenGame(chosen);
        game_->chosen = chosen;
        screen = std::make_shared<keyrush::PlayablePianoScreen>(*game_);
        game_->addChild(screen);
        screen->setShouldAutoPlay(true);
        screen->setShouldSpeedUp(scenario.speedUps);
        screen->startGame();
    }

    ~GameRun() {
        screen.reset();
        game_.reset();
        frame_.stopFrame();
        halcyon::NativeSounds::setPlayer(nullptr);
        halcyon::AudioPool::setOutput(nullptr);
    }
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    void frame() {
        game_->now += 1000.0 * kFrameSeconds;
        screen->step();
        frame_.tweens->advance(kFrameSeconds);
        if (audio_) {
            completions_.drain();
            audio_->update();
            frame_.clock.advance(kFrameSeconds);
            audio_->advance(); // mixes up to the frame's time
        }
        if (target_) {
            target_->renderer().render(*frame_.stage);
        }
    }

    [[nodiscard]] std::uint64_t notesHeard() const { return game_->heard; }
    [[nodiscard]] std::uint64_t interfaceSounds() const { return effects_ ? effects_->played : 0; }
    [[nodiscard]] int streamsPlaying() const { return audio_ ? audio_->notePlayer().liveStreams() : 0; }

    std::shared_ptr<keyrush::PlayablePianoScreen> screen;
    std::string error;

private:
    bool startSound() {
        const std::filesystem::path install = KEYRUSH_SOURCE_DIR;
        platform::AudioSystem::Options options;
        options.headless = true;
        options.installDir = install;
        audio_ = std::make_unique<platform::AudioSystem>(completions_, frame_.clock, options);
        halcyon::AudioPool::setOutput(std::make_shared<halcyon::MixerEffectOutput>(*audio_));
        effects_ = std::make_shared<CountedEffects>();
        halcyon::Core::getInstance().setSoundEffects(effects_);
        halcyon::NativeSounds::setPlayer(std::make_shared<halcyon::MixerSoundPlayer>(*audio_));
        auto& sounds = halcyon::NativeSounds::getInstance();
        sounds.addCache("piano");
        // Any seven piano samples serve: the bench is about what playing costs, not the pitch.
        std::vector<halcyon::NativeSoundCache::Entry> entries;
        for (const auto& file : std::filesystem::directory_iterator(install / "instruments" / "piano")) {
            if (entries.size() == kPitches.size()) {
                break;
            }
            const std::string serial = keyrush::Note("l8", 4, kPitches[entries.size()]).getSerial();
            entries.push_back({serial, "instruments/piano/" + file.path().filename().string()});
        }
        if (entries.size() < kPitches.size()) {
            error = "the piano samples are missing: build them with keyrush-content first";
            return false;
        }
        bool loaded = false;
        sounds.cacheSounds("piano", std::move(entries), [&loaded] { loaded = true; });
        for (int i = 0; i < 1000 && !loaded; ++i) {
            completions_.drain();
            audio_->update();
        }
        if (!loaded) {
            error = "the piano samples did not load";
            return false;
        }
        keyrush::Store::getInstance().setChosenGame(std::make_shared<const keyrush::ChosenGame>(
            keyrush::ChosenGame{.notePlayer = std::make_shared<keyrush::NativeAudioCache>()}));
        return true;
    }

    keyrush::testing::GameFrame<BenchGame> frame_;
    std::shared_ptr<BenchGame> game_;
    std::deque<keyrush::Note> notes_;
    platform::CompletionQueue completions_;
    std::unique_ptr<platform::AudioSystem> audio_;
    std::shared_ptr<CountedEffects> effects_;
    std::unique_ptr<bench::SoftwareTarget> target_;
};

void runCounted(benchmark::State& state, const Scenario& scenario, int warmUpFrames) {
    GameRun run(scenario);
    if (!run.error.empty()) {
        state.SkipWithError(run.error.c_str());
        return;
    }
    // Warm up past the first pass's growth (the pool, the lists), then count what steady play allocates.
    for (int i = 0; i < warmUpFrames; ++i) {
        run.frame();
    }
    const auto notesBefore = run.notesHeard();
    const auto soundsBefore = run.interfaceSounds();
    const auto speedUpsBefore = run.screen->speedUps;
    const auto allocationsBefore = allocation_counter::count();
    for (auto _ : state) {
        run.frame();
    }
    const auto allocations = static_cast<double>(allocation_counter::count() - allocationsBefore);
    state.counters["allocationsPerFrame"] = allocations / static_cast<double>(state.iterations());
    state.counters["allocations"] = allocations;
    state.counters["notes"] = static_cast<double>(run.notesHeard() - notesBefore);
    state.counters["tilesOnScreen"] = static_cast<double>(run.screen->board().displayingTiles.size());
    state.counters["streams"] = run.streamsPlaying();
    state.counters["speedUps"] = run.screen->speedUps - speedUpsBefore;
    state.counters["interfaceSounds"] = static_cast<double>(run.interfaceSounds() - soundsBefore);
}

void BM_GameFrame(benchmark::State& state) {
    runCounted(state, Scenario{}, 3000);
}
BENCHMARK(BM_GameFrame)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// Notes through the note player and the mixer, and the screen drawn (a small surface: what
// is counted does not depend on the pixel size, and the fill would only slow the run).
void BM_GameFrameHeardAndDrawn(benchmark::State& state) {
    runCounted(state, Scenario{.sound = true, .drawWidth = 270, .drawHeight = 480}, 3000);
}
BENCHMARK(BM_GameFrameHeardAndDrawn)->Iterations(6000)->Unit(benchmark::kMicrosecond);

// Short passes: every pass ends in the bonus stage and a speed-up (not steady play: the counts
// show what one pass's end costs).
void BM_GamePassEnds(benchmark::State& state) {
    runCounted(state, Scenario{.tiles = 60, .speedUps = true}, 3000);
}
BENCHMARK(BM_GamePassEnds)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// Short passes heard and drawn: the bonus stages (coins, applause, stars) and the speed-ups
// with their interface sounds through the sound pool and the mixer, after the first passes.
void BM_GamePassEndsHeardAndDrawn(benchmark::State& state) {
    runCounted(state,
               Scenario{.tiles = 60, .speedUps = true, .sound = true, .drawWidth = 270, .drawHeight = 480},
               3000);
}
BENCHMARK(BM_GamePassEndsHeardAndDrawn)->Iterations(6000)->Unit(benchmark::kMicrosecond);

} // namespace
