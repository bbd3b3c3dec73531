// Latency of an untimed play on the real-time path: the frames the device callback renders
// between the call and the sound's first sample. The mix is copied out of the callback
// (the WAV of the run), so the first sample is found where the device got it.
#include "platform/audio/AudioFormat.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/CompletionQueue.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

namespace {

// Measures the delay from a play call to the first audible sample, counted in audio frames. Each
// trial builds a fresh audio system that also writes its mix to a temporary WAV, loads one note,
// notes how many frames have been rendered, and plays it. After the system is gone, the WAV is
// searched for the first non-zero sample. The pump helper stands in for a game loop, draining
// completions and updating the audio until its time is up. The sorted results go out as one JSON
// line.
void pump(platform::CompletionQueue& queue, platform::AudioSystem& audio, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        queue.drain();
        audio.update();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path install = argc > 1 ? argv[1] : KEYRUSH_SOURCE_DIR;
    const int trials = argc > 2 ? std::atoi(argv[2]) : 20;
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::vector<std::int64_t> latencies;
    for (int trial = 0; trial < trials; ++trial) {
        const auto wav = std::filesystem::temp_directory_path() / "keyrush-latency.wav";
        platform::SteadyClock clock;
        platform::CompletionQueue completions;
        platform::AudioSystem::Options options;
        options.installDir = install;
        options.audioOut = wav;
        options.audioOutEncoding = platform::WavWriter::Encoding::Float32;
        std::int64_t calledAt = 0;
        {
            // Declared inside its own scope so that the audio system is destroyed before the WAV
            // is read back, while the clock and completion queue it was given still exist.
            platform::AudioSystem audio(completions, clock, options);
            auto& player = audio.notePlayer();
            player.setMaxStreams(9);
            int sound = -1;
            player.addLoadListener([&sound](const auto& n) { sound = n.soundId; });
            player.load("instruments/piano/l8-36.mp3");
            // The sound id arrives through the load listener, so the queue and the audio have to
            // be pumped until it is no longer negative.
            while (sound < 0) {
                pump(completions, audio, 0.005);
            }
            // Trial 0 waits 50 ms and trial 10 waits 63 ms.
            pump(completions, audio, 0.05 + 0.0013 * trial); // land the call at different places in a buffer
            // Read immediately before the play call, because this count is the zero point of the
            // latency.
            calledAt = audio.mixer().renderedFrames();
            player.play(sound, 1.0f, 1.0f);
            // The sound has these 0.1 seconds to reach the WAV before it is closed.
            pump(completions, audio, 0.1);
            audio.closeAudioOut();
        }
        std::ifstream in(wav, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The samples start after a 44-byte header and are 32-bit floats, matching the encoding
        // chosen above.
        std::vector<float> mix((bytes.size() - 44) / sizeof(float));
        std::memcpy(mix.data(), bytes.data() + 44, mix.size() * sizeof(float));
        const auto first = std::find_if(mix.begin(), mix.end(), [](float v) { return v != 0.0f; });
        if (first == mix.end()) {
            std::fprintf(stderr, "no sound reached the device (is instruments/ made by ./setup?)\n");
            return 1;
        }
        // The mix interleaves two channels, so halving the sample index gives a frame: a first
        // sound at index 9600 with 4500 frames rendered at the call gives 4800 - 4500 = 300.
        latencies.push_back((first - mix.begin()) / 2 - calledAt);
        std::filesystem::remove(wav);
    }
    std::sort(latencies.begin(), latencies.end());
    const double ms = 1000.0 / platform::AudioFormat::kSampleRate;
    std::printf("{\"trials\": %d, \"buffer_frames\": %d, \"min_frames\": %lld, \"median_frames\": %lld, "
                "\"max_frames\": %lld, \"max_ms\": %.2f}\n",
                trials, platform::AudioFormat::kBufferFrames, static_cast<long long>(latencies.front()),
                static_cast<long long>(latencies[latencies.size() / 2]), static_cast<long long>(latencies.back()),
                static_cast<double>(latencies.back()) * ms);
    return 0;
}
