// How close to the song's grid a perfectly played game sounds its notes: runs the game
// headless with auto-play and writes its audio, finds every note's onset in the WAV and
// compares it with where the note's row lies on the grid of its pass (rows move at a constant
// speed), the constant output latency removed.
//
// The run uses the shipped catalogue and assets with every piano sample replaced by a short
// click (same file names): a click starts on one sample, so its onset is exact whatever
// else sounds, where a piano note's soft attack under a ringing chord is not.
//
// With --song-player it measures the song player on the real program: opened from the home
// screen's row (unlocked by its two videos), the start song played from its first tick, every
// onset found in the WAV against the song's start plus n x millisecondsPerTick of the ticks the
// configuration writes. With --song-player --in-process the dialog is driven in-process on the
// headless audio driver instead.
//
// With --listen the song player plays the shipped piano samples instead of clicks, for a person to
// listen to (with --keep DIR, DIR/player.wav).
//
//   bench_note_timing [--fps N] [--frames N] [--keep DIR] [--song-player [--in-process] | --listen]
#include "framework/Core.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/natives/media/AudioPool.hpp"
#include "framework/natives/media/NativeSounds.hpp"
#include "framework/natives/media/PlatformSoundAdapters.hpp"
#include "framework/templates/Game.hpp"
#include "game/appdata/AppData.hpp"
#include "game/music/Note.hpp"
#include "game/music/Song.hpp"
#include "game/music/SongController.hpp"
#include "game/music/Track.hpp"
#include "game/progress/PersistentData.hpp"
#include "game/songplayer/SongPlayerDialog.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/core/CompletionQueue.hpp"
#include "platform/core/FrameLoop.hpp"
#include "platform/input/InputRouter.hpp"
#include "platform/time/Timer.hpp"

#include "tests/support/ClickSamples.hpp"
#include "tests/support/GameFrame.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using click_samples::figuresOf;
using click_samples::makeClickInstall;
using click_samples::median;
using click_samples::onsetIn;
using click_samples::readWav;

int run(int fps, int frames, const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    const auto install = dir / "install";
    const auto clickOnset = makeClickInstall(install, KEYRUSH_SOURCE_DIR);
    if (!clickOnset) {
        std::cerr << "cannot make the click samples\n";
        return 1;
    }
    const auto report = dir / "report.json";
    const auto wavPath = dir / "game.wav";
    const std::string command =
        std::string("KEYRUSH_DATE_ENDPOINT_URL= KEYRUSH_CONNECTION_TEST_URL= ") + KEYRUSH_EXECUTABLE +
        " --headless --size 192x256 --seed 3 --fps " + std::to_string(fps) + " --frames " +
        std::to_string(frames) + " --install-dir " + install.string() + " --data-dir " +
        (dir / "data").string() +
        " --switch SHOULD_AUTO_PLAY_GAME=true --switch SHOULD_START_IN_GAME=true --report " +
        report.string() + " --audio-out " + wavPath.string() + " > " + (dir / "log.txt").string() + " 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::cerr << "the game run failed: " << command << "\n";
        return 1;
    }
    std::ifstream in(report);
    const auto doc = nlohmann::json::parse(in);
    const auto wav = readWav(wavPath);
    if (!wav || !doc.contains("notes") || !doc.contains("gameStarts")) {
        std::cerr << "no audio or no notes in the run\n";
        return 1;
    }
    const double rate = wav->rate;
    const auto& notes = doc["notes"];
    const auto quiet = static_cast<std::int64_t>(0.005 * rate);
    const auto offset = static_cast<double>(*clickOnset);

    // The output latency: where the first notes are heard after their due times.
    std::vector<double> lags;
    for (std::size_t i = 0; i < std::min<std::size_t>(12, notes.size()); ++i) {
        const auto due = static_cast<std::int64_t>(notes[i]["timeMs"].get<double>() / 1000.0 * rate);
        const auto at = onsetIn(wav->mono, due - static_cast<std::int64_t>(0.05 * rate),
                                due + static_cast<std::int64_t>(0.2 * rate), quiet);
        if (at >= 0) {
            lags.push_back(static_cast<double>(at) - offset - static_cast<double>(due));
        }
    }
    const double latency = median(lags);

    // Passes: the start and each speed-up change the row speed.
    struct Pass {
        int fromFrame = 0;
        double rowSeconds = 0;
    };
    std::vector<Pass> passes;
    const double rowHeight = doc["gameStarts"][0]["rowHeight"].get<double>();
    passes.push_back({0, rowHeight / doc["gameStarts"][0]["tileSpeed"].get<double>() / fps});
    if (doc.contains("speedUps")) {
        for (const auto& s : doc["speedUps"]) {
            passes.push_back({s["frame"].get<int>(), rowHeight / s["tileSpeed"].get<double>() / fps});
        }
    }

    std::vector<double> errors;
    std::vector<double> frameErrors;
    int unmatched = 0;
    for (std::size_t p = 0; p < passes.size(); ++p) {
        struct Heard {
            double tick, onset, frameStart;
        };
        std::vector<Heard> heard;
        for (const auto& n : notes) {
            const int frame = n["frame"].get<int>();
            if (frame < passes[p].fromFrame || (p + 1 < passes.size() && frame >= passes[p + 1].fromFrame)) {
                continue;
            }
            const double due = n["timeMs"].get<double>() / 1000.0 * rate + latency + offset;
            const auto window = static_cast<std::int64_t>(0.020 * rate);
            const auto at = onsetIn(wav->mono, static_cast<std::int64_t>(due) - window,
                                    static_cast<std::int64_t>(due) + window, quiet);
            if (std::getenv("KEYRUSH_VERBOSE") != nullptr) {
                std::printf("frame %d tick %.1f due %.1f found %lld\n", frame, n["tick"].get<double>(), due,
                            static_cast<long long>(at));
            }
            if (at < 0) {
                ++unmatched;
                continue;
            }
            heard.push_back({n["tick"].get<double>(), (static_cast<double>(at) - offset) / rate,
                             (frame - 1) / static_cast<double>(fps) + latency / rate});
        }
        std::vector<double> anchors;
        for (const auto& h : heard) {
            anchors.push_back(h.onset - h.tick * passes[p].rowSeconds);
        }
        const double anchor = median(anchors);
        for (const auto& h : heard) {
            const double ideal = anchor + h.tick * passes[p].rowSeconds;
            errors.push_back(h.onset - ideal);
            frameErrors.push_back(h.frameStart - ideal);
        }
    }
    const auto f = figuresOf(errors);
    const auto q = figuresOf(frameErrors);
    std::printf("%d fps: %zu notes in %zu passes, output latency %.2f ms, %d not found\n", fps, errors.size(),
                passes.size(), latency / rate * 1000.0, unmatched);
    std::printf("  onset vs grid:            median |error| %.3f ms, max %.3f ms\n", f.medianAbsMs,
                f.maxAbsMs);
    std::printf("  had notes started at their frame: median %.3f ms, max %.3f ms\n", q.medianAbsMs,
                q.maxAbsMs);
    return unmatched == 0 && !errors.empty() ? 0 : 1;
}

// The song player heard: the dialog over a bare menu frame (the tests' launch of the program)
// with the real note player, mixer and headless driver, the frame clock stepped at the given
// rate. Returns what is needed to place the ideal onsets: when the timer started and the ticks
// that start a note.
struct PlayerRun {
    double startSeconds = 0;
    int millisecondsPerTick = 0;
    std::vector<int> noteTicks; // 1-based ticks of the first pass that start at least one note
    std::string song;
    int frames = 0;
};

std::optional<PlayerRun> runSongPlayer(int fps, const std::filesystem::path& install,
                                       const std::filesystem::path& data,
                                       const std::filesystem::path& wavPath) {
    namespace fs = std::filesystem;
    PlayerRun result;
    keyrush::testing::FrameOptions frameOptions;
    frameOptions.screen = {192, 256};
    frameOptions.stage = frameOptions.screen;
    frameOptions.pictureDirectory = (install / "assets" / "library").string();
    keyrush::testing::GameFrame<halcyon::Game> launch;
    launch.startFrame(frameOptions);
    auto& clock = launch.clock;
    auto& loop = *launch.loop;
    platform::CompletionQueue completions;
    loop.add(platform::FramePhase::Completions, [&completions](double) { completions.drain(); });
    platform::AudioSystem::Options options;
    options.headless = true;
    options.installDir = install;
    options.audioOut = wavPath;
    auto audio = std::make_unique<platform::AudioSystem>(completions, clock, options);
    audio->install(loop);
    halcyon::NativeSounds::setPlayer(std::make_shared<halcyon::MixerSoundPlayer>(*audio));
    halcyon::AudioPool::setOutput(std::make_shared<halcyon::MixerEffectOutput>(*audio));
    halcyon::Core::getInstance().setSoundEffects(halcyon::AudioPool::getShared());
    {
        platform::InputRouter input(*launch.stage);

        std::ifstream in(install / "assets" / "config.json");
        std::stringstream text;
        text << in.rdbuf();
        auto& appData = keyrush::AppData::getInstance();
        if (!appData.loadDocumentText(text.str()).ok()) {
            std::cerr << "the shipped configuration does not load\n";
            return std::nullopt;
        }
        for (const auto& instrument : appData.instruments) {
            halcyon::NativeSounds::getInstance().addCache(instrument.id);
        }
        keyrush::PersistentData::Environment environment;
        environment.storeFile = data / "AppData.db";
        environment.random01 = [] {
            return 0.5;
        };
        keyrush::PersistentData::setEnvironment(environment);
        auto& progress = keyrush::PersistentData::getInstance();
        progress.setSelectedSongName(appData.startSong);
        progress.setSelectedInstrumentId("piano");

        const double step = 1.0 / fps;
        const auto frame = [&] {
            clock.advance(step);
            loop.runFrame(step);
            ++result.frames;
        };
        auto dialog = keyrush::SongPlayerDialog::open();
        for (int i = 0; i < 10 * fps && !dialog->isCurrentSongCached; ++i) {
            frame();
        }
        if (!dialog->isCurrentSongCached || !dialog->song) {
            std::cerr << "the song player's samples did not load\n";
            return std::nullopt;
        }
        frame();
        const auto bounds = dialog->btnPlay->boundsIn(nullptr);
        const platform::Point centre{bounds.x + bounds.width / 2.0, bounds.y + bounds.height / 2.0};
        input.mouseDown(centre);
        input.mouseUp(centre);
        if (!dialog->playerEnabled() || !dialog->timer) {
            std::cerr << "play did not start the player\n";
            return std::nullopt;
        }
        result.song = dialog->song->name;
        result.millisecondsPerTick = dialog->millisecondsPerTick;
        result.startSeconds =
            static_cast<double>(dialog->timer->nextDueMs() - dialog->timer->periodMs()) / 1000.0;
        // The ticks that sound: the song's clock walked once, as the player walks it.
        keyrush::SongController walk(*dialog->song);
        int tick = 0;
        bool ended = false;
        bool sounded = false;
        walk.setCallbacks(
            [&sounded](int, const keyrush::Note& note) {
                if (!note.isRest() &&
                    (note.track == nullptr || note.track->trackType != keyrush::Track::TYPE_BACK_VOCAL)) {
                    sounded = true;
                }
            },
            [&ended] { ended = true; });
        while (!ended && tick < 100000) {
            ++tick;
            sounded = false;
            walk.onTick();
            if (sounded) {
                result.noteTicks.push_back(tick);
            }
        }
        const double seconds = tick * result.millisecondsPerTick / 1000.0 + 0.5;
        for (int i = 0; i < static_cast<int>(seconds * fps); ++i) {
            frame();
        }
        dialog->dispose();
        frame();
    }
    launch.stopFrame();
    audio.reset(); // closes the WAV
    halcyon::NativeSounds::setPlayer(nullptr);
    halcyon::AudioPool::setOutput(nullptr);
    (void)fs::exists(wavPath);
    return result;
}

// The song player heard with the shipped piano samples, for people to listen to (--keep DIR
// keeps DIR/player.wav): how many notes, how loud.
int listenToPlayer(int fps, const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "data");
    const auto wavPath = dir / "player.wav";
    const auto played = runSongPlayer(fps, KEYRUSH_SOURCE_DIR, dir / "data", wavPath);
    const auto wav = played ? readWav(wavPath) : std::nullopt;
    if (!played || !wav) {
        std::cerr << "no audio from the song player\n";
        return 1;
    }
    float peak = 0;
    double energy = 0;
    for (const float v : wav->mono) {
        peak = std::max(peak, std::abs(v));
        energy += static_cast<double>(v) * v;
    }
    std::printf(
        "song player with the shipped piano, %d fps: %s, %zu ticks with notes, %.1f s, peak %.2f, rms %.3f\n",
        fps, played->song.c_str(), played->noteTicks.size(),
        static_cast<double>(wav->mono.size()) / wav->rate, peak,
        std::sqrt(energy / static_cast<double>(wav->mono.size())));
    return peak > 0.05F ? 0 : 1;
}

int runPlayer(int fps, const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    const auto install = dir / "install";
    const auto clickOnset = makeClickInstall(install, KEYRUSH_SOURCE_DIR);
    if (!clickOnset) {
        std::cerr << "cannot make the click samples\n";
        return 1;
    }
    std::filesystem::create_directories(dir / "data");
    const auto wavPath = dir / "player.wav";
    const auto played = runSongPlayer(fps, install, dir / "data", wavPath);
    const auto wav = played ? readWav(wavPath) : std::nullopt;
    if (!played || !wav) {
        std::cerr << "no audio from the song player\n";
        return 1;
    }
    const double rate = wav->rate;
    const auto quiet = static_cast<std::int64_t>(0.005 * rate);
    const auto offset = static_cast<double>(*clickOnset);
    std::vector<double> errors;
    std::vector<double> frameErrors;
    int unmatched = 0;
    const double frame = 1.0 / fps;
    for (const int tick : played->noteTicks) {
        // The ideal: the song's start plus n ticks, the output latency of the headless driver being 0.
        const double ideal = played->startSeconds + tick * played->millisecondsPerTick / 1000.0;
        const double due = ideal * rate + offset;
        const auto window = static_cast<std::int64_t>(0.020 * rate);
        const auto at = onsetIn(wav->mono, static_cast<std::int64_t>(due) - window,
                                static_cast<std::int64_t>(due) + window, quiet);
        if (std::getenv("KEYRUSH_VERBOSE") != nullptr) {
            std::printf("tick %d ideal %.4f s found %lld\n", tick, ideal, static_cast<long long>(at));
        }
        if (at < 0) {
            ++unmatched;
            continue;
        }
        errors.push_back((static_cast<double>(at) - offset) / rate - ideal);
        // A player that started each note with the frame that fired its tick.
        frameErrors.push_back(std::ceil(ideal / frame - 1e-9) * frame - ideal);
    }
    const auto f = figuresOf(errors);
    const auto q = figuresOf(frameErrors);
    std::printf("song player, %d fps: %s, %zu ticks with notes at %d ms a tick, %d not found\n", fps,
                played->song.c_str(), errors.size(), played->millisecondsPerTick, unmatched);
    std::printf("  onset vs start + n x millisecondsPerTick: median |error| %.3f ms, max %.3f ms\n",
                f.medianAbsMs, f.maxAbsMs);
    std::printf("  had notes started at their frame:          median %.3f ms, max %.3f ms\n", q.medianAbsMs,
                q.maxAbsMs);
    return unmatched == 0 && !errors.empty() ? 0 : 1;
}

// The 1-based ticks of a song at which at least one note starts, as its tracks are written: each
// note sounds on the tick after the lengths of the notes and rests before it (back vocals never
// sound).
std::vector<int> soundingTicks(const keyrush::Song& song) {
    std::set<int> ticks;
    for (const auto& track : song.tracks) {
        if (track->trackType == keyrush::Track::TYPE_BACK_VOCAL) {
            continue;
        }
        int at = 1;
        for (const auto& note : track->notes) {
            if (!note.isRest()) {
                ticks.insert(at);
            }
            at += note.getLengthInTicks();
        }
    }
    return {ticks.begin(), ticks.end()};
}

// The song player on the real program, opened from the home screen's row as a player opens it:
// the row unlocked by its two videos, the player opened, play tapped; the run writes its audio.
// Every onset is found in the WAV alone and set against the song's start plus n x
// millisecondsPerTick of the song's ticks as the configuration writes them (the start being the
// median over the notes of onset - n x millisecondsPerTick).
int runPlayerFromHome(int fps, const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    fs::create_directories(dir);
    const auto install = dir / "install";
    const auto clickOnset = makeClickInstall(install, KEYRUSH_SOURCE_DIR);
    if (!clickOnset) {
        std::cerr << "cannot make the click samples\n";
        return 1;
    }
    // The song the player starts on, read from the configuration: the start song.
    std::ifstream in(install / "assets" / "config.json");
    std::stringstream text;
    text << in.rdbuf();
    auto& appData = keyrush::AppData::getInstance();
    if (!appData.loadDocumentText(text.str()).ok()) {
        std::cerr << "the shipped configuration does not load\n";
        return 1;
    }
    const auto song = appData.findSongByName(appData.startSong);
    if (!song) {
        std::cerr << "no start song in the configuration\n";
        return 1;
    }
    appData.buildSongTracks(song);
    const int millisecondsPerTick =
        std::max(1, static_cast<int>(song->getMillisecondsPerTick(appData.platform)));
    const std::vector<int> noteTicks = soundingTicks(*song);
    const double songSeconds = song->lengthInTicks * millisecondsPerTick / 1000.0;

    // The script, in seconds (frames at the run's rate): the title's play button, the home page
    // dragged to its bottom, the song player row's two videos (a question, the 6 s demo, its
    // alert), the row again to open the player, play once its samples are in.
    std::string script;
    const auto frameOf = [fps](double seconds) {
        return static_cast<int>(std::lround(seconds * fps));
    };
    const auto tap = [&](double seconds, int x, int y) {
        const int f = frameOf(seconds);
        const std::string at = " " + std::to_string(x) + " " + std::to_string(y) + "\n";
        script += std::to_string(f) + " press" + at + std::to_string(f + 1) + " release" + at;
    };
    tap(1.42, 384, 600);
    const double home = 1.45;
    script += std::to_string(frameOf(home + 1.7)) + " press 60 740\n";
    for (int i = 1; i <= 3; ++i) {
        script += std::to_string(frameOf(home + 1.7 + 0.035 * i)) + " move 60 " +
                  std::to_string(740 - 180 * i) + "\n";
    }
    script += std::to_string(frameOf(home + 1.7 + 0.14)) + " release 60 200\n";
    // The desktop's demo video: 6 s, then 0.8 s of thanks, with some room.
    const double video = 7.5;
    double t = home + 3.0;
    for (int watched = 0; watched < 2; ++watched, t += video + 1.5) {
        tap(t, 620, 396);               // the row's video price
        tap(t + 0.8, 529, 686);         // YES
        tap(t + 0.8 + video, 384, 686); // the reward's alert
    }
    tap(t, 620, 396); // the player opens and loads its song
    const double playAt = t + 2.5;
    tap(playAt, 384, 768);
    const double endAt = playAt + songSeconds + 1.0;
    const auto scriptPath = dir / "player.script";
    std::ofstream(scriptPath) << script;

    const auto report = dir / "report.json";
    const auto wavPath = dir / "player.wav";
    fs::remove_all(dir / "data"); // a first start: the row still has its video price
    const std::string command =
        std::string("LSAN_OPTIONS=detect_leaks=0 ") + KEYRUSH_EXECUTABLE +
        " --headless --size 768x1024 --seed 3 --fps " + std::to_string(fps) + " --frames " +
        std::to_string(frameOf(endAt)) + " --service-base-url http://127.0.0.1:9 --install-dir " +
        install.string() + " --data-dir " + (dir / "data").string() +
        " --switch SHOULD_SKIP_PRELOAD=true --script " + scriptPath.string() + " --report " +
        report.string() + " --audio-out " + wavPath.string() + " > " + (dir / "log.txt").string() + " 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::cerr << "the run failed: " << command << "\n";
        return 1;
    }
    std::ifstream reportIn(report);
    const auto doc = nlohmann::json::parse(reportIn, nullptr, false);
    if (!doc.is_object() || !doc.contains("songPlayerRequests")) {
        std::cerr << "the song player was not opened from home (see " << (dir / "log.txt") << ")\n";
        return 1;
    }
    const auto wav = readWav(wavPath);
    if (!wav) {
        std::cerr << "no audio from the run\n";
        return 1;
    }
    const double rate = wav->rate;
    const auto quiet = static_cast<std::int64_t>(0.005 * rate);
    const auto offset = static_cast<double>(*clickOnset);
    // Every onset after the play tap, in order; clicks of one tick sound as one.
    std::vector<double> heard;
    for (auto at = static_cast<std::int64_t>(frameOf(playAt) / static_cast<double>(fps) * rate);;) {
        at = onsetIn(wav->mono, at, static_cast<std::int64_t>(wav->mono.size()), quiet);
        if (at < 0) {
            break;
        }
        heard.push_back((static_cast<double>(at) - offset) / rate);
        at += quiet;
    }
    // At its end the player goes on to the next unlocked song (here the same one again): only the
    // first hearing counts, up to half a tick after its last note, the first onset its first note.
    const double tick = millisecondsPerTick / 1000.0;
    if (!heard.empty() && !noteTicks.empty()) {
        const double last = heard.front() + (noteTicks.back() - noteTicks.front() + 0.5) * tick;
        heard.erase(std::find_if(heard.begin(), heard.end(), [last](double h) { return h > last; }),
                    heard.end());
    }
    if (heard.size() != noteTicks.size()) {
        std::printf("song player from home, %d fps: %zu onsets heard for %zu ticks with notes\n", fps,
                    heard.size(), noteTicks.size());
        if (std::getenv("KEYRUSH_VERBOSE") != nullptr) {
            for (const double h : heard) {
                std::printf("  onset %.4f s\n", h);
            }
        }
        return 1;
    }
    std::vector<double> anchors;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        anchors.push_back(heard[i] - noteTicks[i] * tick);
    }
    const double start = median(anchors);
    std::vector<double> errors;
    std::vector<double> frameErrors;
    const double frame = 1.0 / fps;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const double ideal = start + noteTicks[i] * tick;
        errors.push_back(heard[i] - ideal);
        frameErrors.push_back(std::ceil(ideal / frame - 1e-9) * frame - ideal);
        if (std::getenv("KEYRUSH_VERBOSE") != nullptr) {
            std::printf("  tick %d ideal %.4f s heard %.4f s\n", noteTicks[i], ideal, heard[i]);
        }
    }
    const auto f = figuresOf(errors);
    const auto q = figuresOf(frameErrors);
    std::printf(
        "song player from home, %d fps: %s, %zu ticks with notes at %d ms a tick, song start %.3f s\n", fps,
        song->name.c_str(), errors.size(), millisecondsPerTick, start);
    std::printf("  onset vs start + n x millisecondsPerTick: median |error| %.3f ms, max %.3f ms\n",
                f.medianAbsMs, f.maxAbsMs);
    std::printf("  had notes started at their frame:          median %.3f ms, max %.3f ms\n", q.medianAbsMs,
                q.maxAbsMs);
    return f.medianAbsMs < 0.5 && f.maxAbsMs < 2.0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    int fps = 60;
    int frames = 5600;
    std::filesystem::path keep;
    bool songPlayer = false;
    bool listen = false;
    bool inProcess = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--song-player") {
            songPlayer = true;
        } else if (std::string(argv[i]) == "--in-process") {
            inProcess = true;
        } else if (std::string(argv[i]) == "--listen") {
            listen = true;
        }
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--song-player" || flag == "--listen" || flag == "--in-process") {
            --i; // a flag without a value
            continue;
        }
        if (flag == "--fps") {
            fps = std::stoi(argv[i + 1]);
        } else if (flag == "--frames") {
            frames = std::stoi(argv[i + 1]);
        } else if (flag == "--keep") {
            keep = argv[i + 1];
        }
    }
    const auto dir = keep.empty() ? std::filesystem::temp_directory_path() /
                                        ("kr-note-timing-" + std::to_string(::getpid()))
                                  : keep;
    const int code = listen       ? listenToPlayer(fps, dir)
                     : songPlayer ? (inProcess ? runPlayer(fps, dir) : runPlayerFromHome(fps, dir))
                                  : run(fps, frames, dir);
    if (keep.empty()) {
        std::filesystem::remove_all(dir);
    }
    return code;
}
