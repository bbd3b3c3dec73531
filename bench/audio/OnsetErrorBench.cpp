// Where notes land: 200 notes on a 120 bpm grid of sixteenths, submitted by a frame loop
// whose frame times jitter between 14 and 20 ms, as the game submits notes whose rows have
// crossed the guideline. The run is rendered, the onsets are found in the output and
// compared with the ideal times.
//
//   with start times:  each note carries its exact due time (headless: the audio clock is
//                      the frame clock)
//   untimed:           each note starts "now", i.e. with the next rendered frame
//   device, untimed:   as a sound card pulls it, in whole 512-frame buffers
//   device, timed:     the same device, notes scheduled a fixed latency after their due time
//
// Prints a table; the figures go to bench/README.md.

#include "platform/audio/AudioFormat.hpp"
#include "platform/audio/HeadlessAudioDriver.hpp"
#include "platform/audio/Mixer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace {

using platform::AudioFormat;

constexpr int kNotes = 200;
constexpr double kFirst = 0.5;
constexpr double kStep = 60.0 / 120.0 / 4.0; // a sixteenth at 120 bpm

struct Scenario {
    const char* name;
    bool timed;
    bool wholeBuffers;
    double latency; // added to the due time of timed notes
};

std::shared_ptr<const platform::PcmBuffer> click() {
    auto pcm = std::make_shared<platform::PcmBuffer>();
    const int frames = AudioFormat::kSampleRate / 20; // 50 ms, well inside the 125 ms grid
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<float>(0.5 * std::exp(-i / 480.0) *
                                          std::cos(2.0 * 3.14159265 * 1000.0 * i / 48000.0));
        pcm->samples.push_back(v);
        pcm->samples.push_back(v);
    }
    return pcm;
}

std::vector<std::int64_t> onsets(const std::vector<float>& left) {
    std::vector<std::int64_t> found;
    std::int64_t quiet = 1000;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (std::fabs(left[i]) > 0.01f && quiet >= 1000) {
            found.push_back(static_cast<std::int64_t>(i));
        }
        quiet = std::fabs(left[i]) < 1e-6f ? quiet + 1 : 0;
    }
    return found;
}

void run(const Scenario& scenario) {
    platform::Mixer mixer;
    std::vector<float> left;
    platform::HeadlessAudioDriver driver(
        mixer,
        [&left](const float* samples, int frames) {
            for (int i = 0; i < frames; ++i) {
                left.push_back(samples[static_cast<std::size_t>(i) * 2]);
            }
        },
        scenario.wholeBuffers);
    const auto sound = click();
    std::mt19937 random(2026);
    std::uniform_int_distribution<int> frameMicros(14000, 20000);
    double clock = 0.0;
    int next = 0;
    platform::VoiceId id = 1;
    const double end = kFirst + kNotes * kStep + 0.5;
    while (clock < end) {
        clock += frameMicros(random) / 1e6;
        // The game's frame: every note due by now is played, with its due time or without.
        while (next < kNotes && kFirst + next * kStep <= clock) {
            const double due = kFirst + next * kStep;
            const std::int64_t start =
                scenario.timed ? AudioFormat::secondsToFrames(due + scenario.latency) : platform::Mixer::kNow;
            mixer.start(id++, sound, 1.0f, 1.0f, start);
            ++next;
        }
        driver.advance(clock);
        while (mixer.popEnded()) {
        }
    }
    const auto found = onsets(left);
    if (found.size() != kNotes) {
        std::printf("| %s | %zu onsets found of %d |\n", scenario.name, found.size(), kNotes);
        return;
    }
    double sum = 0.0;
    double worst = 0.0;
    double low = 1e9;
    double high = -1e9;
    for (int k = 0; k < kNotes; ++k) {
        const double ideal =
            static_cast<double>(AudioFormat::secondsToFrames(kFirst + k * kStep + scenario.latency));
        const double error = static_cast<double>(found[static_cast<std::size_t>(k)]) - ideal;
        if (std::getenv("ONSET_DEBUG") != nullptr) {
            std::printf("%d %.0f %.1f\n", k, ideal, error);
        }
        sum += std::fabs(error);
        worst = std::max(worst, std::fabs(error));
        low = std::min(low, error);
        high = std::max(high, error);
    }
    const double toMs = 1000.0 / AudioFormat::kSampleRate;
    std::printf("| %-34s | %8.1f | %6.2f | %8.1f | %6.2f | %6.1f .. %6.1f |\n", scenario.name, worst,
                worst * toMs, sum / kNotes, sum / kNotes * toMs, low, high);
}

} // namespace

int main() {
    const double buffer = AudioFormat::framesToSeconds(AudioFormat::kBufferFrames);
    std::printf("%d notes, 120 bpm sixteenths, frame times 14..20 ms (seeded), error = onset - ideal\n\n",
                kNotes);
    std::printf("| scenario                           | max smp  | max ms | mean smp | mean ms | min .. max "
                "smp   |\n");
    std::printf("|---|---|---|---|---|---|\n");
    run({"headless, with start times", true, false, 0.0});
    run({"headless, untimed (next frame)", false, false, 0.0});
    run({"device buffers, untimed", false, true, 0.0});
    run({"device buffers, due + 2 buffers + 1/60 s", true, true, 2.0 * buffer + 1.0 / 60.0});
    return 0;
}
