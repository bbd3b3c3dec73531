/*
 * Supplies what the audio tests share: a temporary directory, made-up signals, MP3 files written
 * from them, and a pitch meter to check what comes back. Samples are interleaved stereo floats, so
 * frame i is at 2 * i and 2 * i + 1. pitchHz() first finds the period from the left channel and
 * then lets refine() read the frequency off the spectrum around it.
 */
#include "AudioFixtures.hpp"

#include "platform/audio/AudioFormat.hpp"
#include "tools/LameEncoder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <random>

namespace audio_test {

TempDir::TempDir() {
    std::random_device device;
    // A random number in the name keeps the directories of test runs at the same time apart.
    path_ = std::filesystem::temp_directory_path() / ("keyrush-audio-" + std::to_string(device()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // With an error code remove_all() reports a failed removal there instead of throwing, which in
    // a destructor would end the program.
    std::filesystem::remove_all(path_, ec);
}

std::shared_ptr<const platform::PcmBuffer> constant(float level, std::int64_t frames) {
    auto pcm = std::make_shared<platform::PcmBuffer>();
    pcm->samples.assign(static_cast<std::size_t>(frames) * 2, level);
    return pcm;
}

std::vector<float> sine(double hz, double seconds, float level) {
    // A fraction of a frame is cut off.
    const auto frames = static_cast<std::size_t>(seconds * platform::AudioFormat::kSampleRate);
    std::vector<float> out(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v =
            static_cast<float>(level * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) /
                                                platform::AudioFormat::kSampleRate));
        out[i * 2] = v;
        out[i * 2 + 1] = v;
    }
    return out;
}

// encode() gives an empty string on success. A failed ASSERT leaves only this function, so the
// calling test goes on unless it checks for the failure.
void writeMp3(const std::filesystem::path& file, const std::vector<float>& stereo) {
    const std::string error = keyrush::tools::LameEncoder::encode(stereo, file);
    ASSERT_EQ(error, "") << file;
}

namespace {

// The period finds the right octave; a struck string's partials run a little sharp, which
// pulls the period short, so the fundamental itself is then read off the spectrum nearby.
double refine(const std::vector<double>& x, double estimate) {
    const int rate = platform::AudioFormat::kSampleRate;
    const std::size_t n = x.size();
    // Lies below any real power, so the first candidate is taken even for silence.
    double bestPower = -1.0;
    double best = estimate;
    // Tries 5 % to each side in steps of 0.05 Hz: for 440 Hz that is 418 to 462, about 880 passes
    // over the samples.
    for (double f = estimate * 0.95; f <= estimate * 1.05; f += 0.05) {
        double re = 0.0;
        double im = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            // The window fades both ends to zero, which keeps strong partials further off from
            // leaking into the range searched.
            const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / n);
            const double phase = 2.0 * std::numbers::pi * f * static_cast<double>(i) / rate;
            re += x[i] * hann * std::cos(phase);
            im += x[i] * hann * std::sin(phase);
        }
        if (re * re + im * im > bestPower) {
            bestPower = re * re + im * im;
            best = f;
        }
    }
    return best;
}

} // namespace

// Finds pitches from about 40 to 2000 Hz. Returns 0.0 if the stretch is shorter than about 1/20 s
// or no lag repeats well enough.
double pitchHz(const platform::PcmBuffer& pcm, double fromSeconds, double toSeconds) {
    // The difference function of YIN (de Cheveigne and Kawahara): the first lag whose
    // cumulative-mean-normalised difference dips under a threshold is the period.
    const int rate = platform::AudioFormat::kSampleRate;
    const auto from = static_cast<std::size_t>(fromSeconds * rate);
    const auto to =
        std::min(static_cast<std::size_t>(toSeconds * rate), static_cast<std::size_t>(pcm.frames()));
    std::vector<double> x;
    for (std::size_t i = from; i < to; ++i) {
        x.push_back(pcm.samples[i * 2]);
    }
    const std::size_t maxLag = static_cast<std::size_t>(rate / 40);
    if (x.size() < maxLag * 2) {
        return 0.0;
    }
    // The largest index read is (window - 1) + (maxLag + 1) = x.size() - 1. Each lag sums the same
    // number of samples, so the sums can be compared.
    const std::size_t window = x.size() - maxLag - 1;
    // One lag beyond maxLag is kept, because the parabola below also reads the neighbour after the
    // dip.
    std::vector<double> d(maxLag + 2, 0.0);
    for (std::size_t lag = 1; lag <= maxLag + 1; ++lag) {
        double sum = 0.0;
        for (std::size_t i = 0; i < window; ++i) {
            const double diff = x[i] - x[i + lag];
            sum += diff * diff;
        }
        d[lag] = sum;
    }
    std::vector<double> norm(maxLag + 2, 1.0);
    double running = 0.0;
    for (std::size_t lag = 1; lag <= maxLag + 1; ++lag) {
        running += d[lag];
        // Divides by the mean difference of the lags so far. Silence has a running sum of 0 and
        // stays at 1, so it never passes the threshold.
        norm[lag] = running > 0.0 ? d[lag] * static_cast<double>(lag) / running : 1.0;
    }
    const auto minLag = static_cast<std::size_t>(rate / 2000);
    for (std::size_t lag = minLag; lag <= maxLag; ++lag) {
        // Takes the first dip, not the deepest: multiples of the period dip as well and would give
        // a pitch an octave or more too low.
        if (norm[lag] < 0.15) {
            while (lag + 1 <= maxLag && norm[lag + 1] < norm[lag]) {
                ++lag;
            }
            const double a = norm[lag - 1];
            const double b = norm[lag];
            const double c = norm[lag + 1];
            const double denominator = a - 2.0 * b + c;
            // The lowest point of the parabola through the three values gives the lag between
            // samples: 0.2, 0.1, 0.14 shift it by 0.5 * 0.06 / 0.14 = 0.21 towards the lower
            // neighbour.
            const double shift = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
            return refine(x, rate / (static_cast<double>(lag) + shift));
        }
    }
    return 0.0;
}

// A file that can't be opened gives an empty vector.
std::vector<unsigned char> readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace audio_test
