// The mixer's cost for one device buffer (512 frames, about 10.7 ms) with a given number
// of voices sounding, the note player's limit being 9.

#include "platform/audio/AudioFormat.hpp"
#include "platform/audio/Mixer.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

std::shared_ptr<const platform::PcmBuffer> tone(double hz) {
    auto pcm = std::make_shared<platform::PcmBuffer>();
    const int frames = platform::AudioFormat::kSampleRate * 2;
    pcm->samples.resize(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * hz * i / 48000.0));
        pcm->samples[static_cast<std::size_t>(i) * 2] = v;
        pcm->samples[static_cast<std::size_t>(i) * 2 + 1] = v;
    }
    return pcm;
}

void MixBuffer(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    platform::Mixer mixer;
    std::vector<std::shared_ptr<const platform::PcmBuffer>> tones;
    for (int v = 0; v < voices; ++v) {
        tones.push_back(tone(220.0 * (1.0 + v * 0.25)));
    }
    std::vector<float> out(static_cast<std::size_t>(platform::AudioFormat::kBufferFrames) * 2);
    platform::VoiceId next = 1;
    for (auto _ : state) {
        // Keep the wanted number sounding: restart voices as they end (outside the timing would
        // hide the command cost, which a real buffer pays too).
        while (mixer.popEnded()) {
        }
        while (mixer.activeVoices() < voices) {
            mixer.start(next, tones[next % tones.size()], 0.8f, 0.8f);
            ++next;
            mixer.render(out.data(), 0);
        }
        mixer.render(out.data(), platform::AudioFormat::kBufferFrames);
        benchmark::DoNotOptimize(out.data());
    }
    const double bufferSeconds = platform::AudioFormat::framesToSeconds(platform::AudioFormat::kBufferFrames);
    state.counters["buffer_ms"] = bufferSeconds * 1000.0;
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * platform::AudioFormat::kBufferFrames,
                           benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(MixBuffer)->Arg(1)->Arg(9)->Arg(32)->Unit(benchmark::kMicrosecond);
