// How close to the song's grid a perfectly played game sounds its notes: runs the game
// headless with auto-play, writes its audio, finds every note's onset in the WAV by matching
// the start of its own sample, and compares it with where the note's row lies on the grid of
// its pass (rows at a constant speed), the constant output latency removed.
//
//   bench_note_timing [--fps N] [--frames N] [--keep DIR]
#include "platform/audio/Mp3Decoder.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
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

// The opening of a sample, as the mix would hold it (mono).
std::vector<float> opening(const std::filesystem::path& file, std::size_t frames) {
    const auto decoded = platform::Mp3Decoder::decodeFile(file);
    std::vector<float> out;
    if (!decoded.ok()) {
        return out;
    }
    const auto& s = decoded.pcm->samples;
    const std::size_t n = std::min(frames, s.size() / 2);
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(0.5F * (s[2 * i] + s[2 * i + 1]));
    }
    return out;
}

struct Match {
    std::int64_t at = -1;
    double score = 0; // normalised cross-correlation
};

// Where in [from, to] the template's start lies in the mix, by normalised cross-correlation.
// The template's own energy is taken from the part that overlaps the mix.
Match findOnset(const std::vector<float>& mix, const std::vector<float>& tmpl, std::int64_t from,
                std::int64_t to) {
    Match best;
    double tmplEnergy = 0;
    for (const float v : tmpl) {
        tmplEnergy += static_cast<double>(v) * v;
    }
    if (tmplEnergy <= 0) {
        return best;
    }
    for (std::int64_t lag = std::max<std::int64_t>(from, 0); lag <= to; ++lag) {
        double dot = 0;
        double energy = 0;
        for (std::size_t i = 0; i < tmpl.size(); ++i) {
            const auto k = static_cast<std::size_t>(lag) + i;
            if (k >= mix.size()) {
                break;
            }
            dot += static_cast<double>(mix[k]) * tmpl[i];
            energy += static_cast<double>(mix[k]) * mix[k];
        }
        if (energy <= 0) {
            continue;
        }
        const double score = dot / std::sqrt(energy * tmplEnergy);
        if (score > best.score) {
            best = {lag, score};
        }
    }
    return best;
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
    const auto report = dir / "report.json";
    const auto wavPath = dir / "game.wav";
    const std::string command =
        std::string(KEYRUSH_EXECUTABLE) + " --headless --size 192x256 --seed 3 --fps " + std::to_string(fps) +
        " --frames " + std::to_string(frames) + " --install-dir " + KEYRUSH_SOURCE_DIR + " --data-dir " +
        (dir / "data").string() + " --switch SHOULD_AUTO_PLAY_GAME=true --report " + report.string() +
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
    constexpr double templateSeconds = 0.010;
    std::map<std::string, std::vector<float>> templates;
    auto templateFor = [&](const std::string& sample) -> const std::vector<float>& {
        auto it = templates.find(sample);
        if (it == templates.end()) {
            it = templates
                     .emplace(sample, opening(std::filesystem::path(KEYRUSH_SOURCE_DIR) / sample,
                                              static_cast<std::size_t>(templateSeconds * rate)))
                     .first;
        }
        return it->second;
    };
    const auto& notes = doc["notes"];

    // The output latency: where the first notes are heard after their due times.
    std::vector<double> lags;
    for (std::size_t i = 0; i < std::min<std::size_t>(12, notes.size()); ++i) {
        const auto due = static_cast<std::int64_t>(notes[i]["timeMs"].get<double>() / 1000.0 * rate);
        const auto m = findOnset(wav->mono, templateFor(notes[i]["sample"]), due,
                                 due + static_cast<std::int64_t>(0.2 * rate));
        if (m.score > 0.5) {
            lags.push_back(static_cast<double>(m.at - due));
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
    double weakest = 1.0;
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
            const double due = n["timeMs"].get<double>() / 1000.0 * rate + latency;
            const auto window = static_cast<std::int64_t>(0.040 * rate);
            const auto m =
                findOnset(wav->mono, templateFor(n["sample"]), static_cast<std::int64_t>(due) - window,
                          static_cast<std::int64_t>(due) + window);
            if (m.score < 0.5) {
                ++unmatched;
                continue;
            }
            weakest = std::min(weakest, m.score);
            heard.push_back({n["tick"].get<double>(), static_cast<double>(m.at) / rate,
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
    std::printf("%d fps: %zu notes in %zu passes, output latency %.2f ms, weakest match %.2f, %d unmatched\n",
                fps, errors.size(), passes.size(), latency / rate * 1000.0, weakest, unmatched);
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
