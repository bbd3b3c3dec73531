#pragma once

// Notes heard as clicks: an install folder whose piano samples are one short click each (same
// file names), so every note's onset in a rendered WAV is exact whatever else sounds, where a
// piano note's soft attack under a ringing chord is not; and the WAV reader and onset finder
// that go with it. Shared by the note-timing benchmark and the scenarios that listen to a run.
#include "platform/audio/AudioFormat.hpp"
#include "platform/audio/Mp3Decoder.hpp"
#include "platform/audio/WavWriter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace click_samples {

struct Wav {
    int rate = 0;
    std::vector<float> mono;
};

inline std::uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8U) | (p[2] << 16U) | (static_cast<std::uint32_t>(p[3]) << 24U);
}
inline std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8U));
}

inline std::optional<Wav> readWav(const std::filesystem::path& path) {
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
inline bool writeWav(const std::filesystem::path& path, const std::vector<float>& mono) {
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

inline constexpr float kThreshold = 0.05F;

// The first sample in [from, to) above the threshold after at least `quiet` samples below half
// of it; -1 when there is none.
inline std::int64_t onsetIn(const std::vector<float>& mix, std::int64_t from, std::int64_t to,
                            std::int64_t quiet) {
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

// Makes an install directory from the one at source whose piano samples are clicks: 4 ms of a
// 3 kHz tone from the first sample on, then silence (lame encodes them). Returns the click's own
// onset in the decoded file.
inline std::optional<std::int64_t> makeClickInstall(const std::filesystem::path& dir,
                                                    const std::filesystem::path& source) {
    namespace fs = std::filesystem;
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

inline double median(std::vector<double> v) {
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

inline Figures figuresOf(const std::vector<double>& errorsSeconds) {
    std::vector<double> abs;
    for (const double e : errorsSeconds) {
        abs.push_back(std::abs(e) * 1000.0);
    }
    return {median(abs), abs.empty() ? 0 : *std::max_element(abs.begin(), abs.end())};
}

} // namespace click_samples
