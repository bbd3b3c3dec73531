// How close to the song's grid a perfectly played game sounds its notes: runs the game
// headless with auto-play and writes its audio, finds every note's onset in the WAV and
// compares it with where the note's row lies on the grid of its pass (rows move at a constant
// speed), the constant output latency removed.
//
// The run uses the shipped catalogue and assets with every piano sample replaced by a short
// click (same file names): a click starts on one sample, so its onset is exact whatever
// else sounds, where a piano note's soft attack under a ringing chord is not.
//
//   bench_note_timing [--fps N] [--frames N] [--keep DIR]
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

} // namespace

int main(int argc, char** argv) {
    int fps = 60;
    int frames = 5600;
    std::filesystem::path keep;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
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
    const int code = run(fps, frames, dir);
    if (keep.empty()) {
        std::filesystem::remove_all(dir);
    }
    return code;
}
