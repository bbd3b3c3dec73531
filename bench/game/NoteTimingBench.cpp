// How close to the song's grid a perfectly played game sounds its notes: runs the game
// headless with auto-play and writes its audio, finds every note's onset in the WAV and
// compares it with where the note's row lies on the grid of its pass (rows move at a constant
// speed), the constant output latency removed.
//
// The run uses the shipped catalogue and assets with every piano sample replaced by a short
// click (same file names): a click starts on one sample, so its onset is exact whatever
// else sounds, where a piano note's soft attack under a ringing chord is not.
//
// With --song-player it measures the song player instead: the dialog is driven in-process on
// the headless audio driver (the home screen that opens it is not part of the program yet),
// the start song played from its first tick, every onset against the song's start plus
// n x millisecondsPerTick.
//
// With --listen the song player plays the shipped piano samples instead of clicks, for a person to
// listen to (with --keep DIR, DIR/player.wav).
//
//   bench_note_timing [--fps N] [--frames N] [--keep DIR] [--song-player | --listen]
#include "framework/Core.hpp"
#include "framework/natives/media/AudioPool.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/natives/media/NativeSounds.hpp"
#include "framework/natives/media/PlatformSoundAdapters.hpp"
#include "framework/templates/Game.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "game/music/SongController.hpp"
#include "game/songplayer/SongPlayerDialog.hpp"
#include "game/appdata/AppData.hpp"
#include "game/progress/PersistentData.hpp"
#include "game/config/Singletons.hpp"
#include "game/music/Note.hpp"
#include "game/music/Song.hpp"
#include "game/music/Track.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/CompletionQueue.hpp"
#include "platform/core/FrameLoop.hpp"
#include "platform/display/PictureLibrary.hpp"
#include "platform/display/Stage.hpp"
#include "platform/input/InputRouter.hpp"
#include "platform/time/Timer.hpp"
#include "platform/time/TimerScheduler.hpp"
#include "platform/tween/TweenEngine.hpp"

#include "platform/audio/AudioFormat.hpp"
#include "platform/audio/Mp3Decoder.hpp"
#include "platform/audio/WavWriter.hpp"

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
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Wav {
    int rate = 0;
    std::vector<float> mono;
};

std::uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8U) | (p[2] << 16U) | (static_cast<std::uint32_t>(p[3]) << 24U);
}
std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8U));
}

std::optional<Wav> readWav(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(&bytes[8], "WAVE", 4) != 0) {
        return std::nullopt;
    }
    int format = 0;
    int channels = 0;
    int bits = 0;
    Wav wav;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint32_t size = le32(&bytes[at + 4]);
        const unsigned char* body = &bytes[at + 8];
        if (at + 8 + size > bytes.size()) {
            return std::nullopt;
        }
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16) {
            format = le16(body);
            channels = le16(body + 2);
            wav.rate = static_cast<int>(le32(body + 4));
            bits = le16(body + 14);
        } else if (std::memcmp(&bytes[at], "data", 4) == 0 && channels > 0) {
            const int width = bits / 8;
            const std::size_t frames = size / static_cast<std::size_t>(width * channels);
            wav.mono.resize(frames);
            for (std::size_t f = 0; f < frames; ++f) {
                float sum = 0;
                for (int c = 0; c < channels; ++c) {
                    const unsigned char* s =
                        body + (f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)) *
                                   static_cast<std::size_t>(width);
                    if (format == 3 && bits == 32) {
                        float v = 0;
                        std::memcpy(&v, s, 4);
                        sum += v;
                    } else if (format == 1 && bits == 16) {
                        sum += static_cast<float>(static_cast<std::int16_t>(le16(s))) / 32768.0F;
                    }
                }
                wav.mono[f] = sum / static_cast<float>(channels);
            }
        }
        at += 8 + size + (size & 1U);
    }
    return wav.rate > 0 && !wav.mono.empty() ? std::optional<Wav>(std::move(wav)) : std::nullopt;
}

// A mono signal written as the mixer's stereo WAV (the rate the samples are rendered at).
bool writeWav(const std::filesystem::path& path, const std::vector<float>& mono) {
    std::vector<float> stereo;
    stereo.reserve(mono.size() * 2);
    for (const float v : mono) {
        stereo.push_back(v);
        stereo.push_back(v);
    }
    platform::WavWriter wav(path);
    wav.write(stereo.data(), static_cast<int>(mono.size()));
    wav.close();
    return wav.ok();
}

constexpr float kThreshold = 0.05F;

// The first sample in [from, to) above the threshold after at least `quiet` samples below half
// of it; -1 when there is none.
std::int64_t onsetIn(const std::vector<float>& mix, std::int64_t from, std::int64_t to, std::int64_t quiet) {
    std::int64_t calm = 0;
    for (std::int64_t i = std::max<std::int64_t>(from - quiet, 0);
         i < std::min<std::int64_t>(to, static_cast<std::int64_t>(mix.size())); ++i) {
        const float v = std::abs(mix[static_cast<std::size_t>(i)]);
        if (v > kThreshold && calm >= quiet && i >= from) {
            return i;
        }
        calm = v < kThreshold * 0.5F ? calm + 1 : 0;
    }
    return -1;
}

// Makes an install directory whose piano samples are clicks: 4 ms of a 3 kHz tone from the
// first sample on, then silence. Returns the click's own onset in the decoded file.
std::optional<std::int64_t> makeClickInstall(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    const fs::path source = KEYRUSH_SOURCE_DIR;
    fs::create_directories(dir / "instruments" / "piano");
    // Interface sounds (the star, the applause) would hide clicks under them: silent copies.
    fs::create_directories(dir / "assets" / "ui-sounds");
    for (const auto& entry : fs::directory_iterator(source / "assets")) {
        if (entry.path().filename() != "ui-sounds" && !fs::exists(dir / "assets" / entry.path().filename())) {
            fs::create_symlink(entry.path(), dir / "assets" / entry.path().filename());
        }
    }
    constexpr int rate = platform::AudioFormat::kSampleRate;
    std::vector<float> click(static_cast<std::size_t>(rate / 10), 0.0F);
    for (std::size_t i = 0; i < static_cast<std::size_t>(rate / 250); ++i) {
        click[i] = 0.6F * static_cast<float>(std::sin(2.0 * M_PI * 3000.0 * static_cast<double>(i) / rate));
    }
    click[0] = 0.6F;
    if (!writeWav(dir / "click.wav", click)) {
        return std::nullopt;
    }
    const std::string encode =
        "lame --quiet -b 192 " + (dir / "click.wav").string() + " " + (dir / "click.mp3").string();
    if (std::system(encode.c_str()) != 0) {
        std::cerr << "lame could not encode the click\n";
        return std::nullopt;
    }
    if (!writeWav(dir / "silence.wav", std::vector<float>(static_cast<std::size_t>(rate / 10), 0.0F))) {
        return std::nullopt;
    }
    const std::string quiet =
        "lame --quiet -b 64 " + (dir / "silence.wav").string() + " " + (dir / "silence.mp3").string();
    if (std::system(quiet.c_str()) != 0) {
        return std::nullopt;
    }
    for (const auto& entry : fs::directory_iterator(source / "assets" / "ui-sounds")) {
        fs::copy_file(dir / "silence.mp3", dir / "assets" / "ui-sounds" / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
    }
    for (const auto& entry : fs::directory_iterator(source / "instruments" / "piano")) {
        if (entry.path().extension() == ".mp3") {
            fs::copy_file(dir / "click.mp3", dir / "instruments" / "piano" / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
        }
    }
    const auto decoded = platform::Mp3Decoder::decodeFile(dir / "click.mp3");
    if (!decoded.ok()) {
        return std::nullopt;
    }
    std::vector<float> mono;
    for (std::size_t i = 0; i + 1 < decoded.pcm->samples.size(); i += 2) {
        mono.push_back(0.5F * (decoded.pcm->samples[i] + decoded.pcm->samples[i + 1]));
    }
    const auto own = onsetIn(mono, 0, static_cast<std::int64_t>(mono.size()), 0);
    return own >= 0 ? std::optional<std::int64_t>(own) : std::nullopt;
}

double median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

struct Figures {
    double medianAbsMs = 0;
    double maxAbsMs = 0;
};

Figures figuresOf(const std::vector<double>& errorsSeconds) {
    std::vector<double> abs;
    for (const double e : errorsSeconds) {
        abs.push_back(std::abs(e) * 1000.0);
    }
    return {median(abs), abs.empty() ? 0 : *std::max_element(abs.begin(), abs.end())};
}

int run(int fps, int frames, const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    const auto install = dir / "install";
    const auto clickOnset = makeClickInstall(install);
    if (!clickOnset) {
        std::cerr << "cannot make the click samples\n";
        return 1;
    }
    const auto report = dir / "report.json";
    const auto wavPath = dir / "game.wav";
    const std::string command =
        std::string("KEYRUSH_DATE_ENDPOINT_URL= KEYRUSH_CONNECTION_TEST_URL= ") + KEYRUSH_EXECUTABLE + " --headless --size 192x256 --seed 3 --fps " + std::to_string(fps) +
        " --frames " + std::to_string(frames) + " --install-dir " + install.string() + " --data-dir " +
        (dir / "data").string() + " --switch SHOULD_AUTO_PLAY_GAME=true --switch SHOULD_START_IN_GAME=true --report " + report.string() +
        " --audio-out " + wavPath.string() + " > " + (dir / "log.txt").string() + " 2>&1";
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

// The song player heard: the dialog over a bare menu frame with the real note player, mixer
// and headless driver, the frame clock stepped at the given rate. Returns what is needed to
// place the ideal onsets: when the timer started and the ticks that start a note.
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
    platform::VirtualClock clock;
    platform::CompletionQueue completions;
    platform::FrameLoop loop;
    loop.add(platform::FramePhase::Completions, [&completions](double) { completions.drain(); });
    platform::AudioSystem::Options options;
    options.headless = true;
    options.installDir = install;
    options.audioOut = wavPath;
    auto audio = std::make_unique<platform::AudioSystem>(completions, clock, options);
    audio->install(loop);
    halcyon::NativeSounds::setPlayer(std::make_shared<halcyon::MixerSoundPlayer>(*audio));
    halcyon::AudioPool::setOutput(std::make_shared<halcyon::MixerEffectOutput>(*audio));
    {
        platform::PictureLibrary::getInstance().setDirectory((install / "assets" / "library").string());
        auto stage = std::make_shared<platform::Stage>();
        stage->resize(192, 256);
        platform::PictureLibrary::getInstance().setDisplayScale(stage->displayScale());
        auto tweens = std::make_shared<platform::TweenEngine>();
        auto timers = std::make_shared<platform::TimerScheduler>(clock);
        timers->install(loop);
        loop.add(platform::FramePhase::Tasks, [s = stage](double) { s->enterFrame(); });
        tweens->install(loop);
        halcyon::CoreContext context;
        context.stage = stage;
        context.tweens = tweens;
        context.timers = timers;
        context.frameLoop = &loop;
        context.osDescription = "Linux 6.1.0 x86_64";
        auto game = std::make_shared<halcyon::Game>(std::move(context));
        halcyon::ViewPort::getInstance().measureScreen(192, 256);
        halcyon::Core::getInstance().setSoundEffects(halcyon::AudioPool::getShared());
        stage->addChild(game);
        platform::InputRouter input(*stage);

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
    halcyon::SingletonRegistry::instance().resetAll();
    keyrush::Singletons::resetAllForTests();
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
    const auto clickOnset = makeClickInstall(install);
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

} // namespace

int main(int argc, char** argv) {
    int fps = 60;
    int frames = 5600;
    std::filesystem::path keep;
    bool songPlayer = false;
    bool listen = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--song-player") {
            songPlayer = true;
        } else if (std::string(argv[i]) == "--listen") {
            listen = true;
        }
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--song-player" || flag == "--listen") {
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
                     : songPlayer ? runPlayer(fps, dir)
                                  : run(fps, frames, dir);
    if (keep.empty()) {
        std::filesystem::remove_all(dir);
    }
    return code;
}
