// The note caches over the program's own mixer, run headless: what the WAV holds is what a
// player would hear.
#include "framework/natives/media/NativeSounds.hpp"
#include "framework/natives/media/PlatformSoundAdapters.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "platform/audio/AudioFormat.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/audio/Mixer.hpp"
#include "platform/audio/Mp3Decoder.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/CompletionQueue.hpp"
#include "platform/core/FrameLoop.hpp"

#include "../platform_audio/AudioFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace halcyon {
namespace {

namespace fs = std::filesystem;
constexpr int kRate = 48000;

// Float WAV samples, interleaved stereo, after the 44-byte header the writer puts first.
std::vector<float> readFloatWav(const fs::path& file) {
    const auto bytes = audio_test::readBytes(file);
    std::vector<float> samples((bytes.size() - 44) / sizeof(float));
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * sizeof(float));
    return samples;
}

class MixerNotesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SingletonRegistry::instance().resetAll();
        fs::create_directories(temp.path() / "instruments/piano");
        // A quiet tone that starts at full level: its first sample marks the onset.
        audio_test::writeMp3(temp.path() / "instruments/piano/l8-36.mp3",
                             audio_test::sine(261.63, 0.4, 0.05f));
        pcm = platform::Mp3Decoder::decodeFile(temp.path() / "instruments/piano/l8-36.mp3").pcm;
        ASSERT_TRUE(pcm);
    }
    void TearDown() override {
        // The player adapter refers to the audio system, so it goes first.
        SingletonRegistry::instance().resetAll();
        NativeSounds::setPlayer(nullptr);
        audio.reset();
    }

    void startAudio() {
        platform::AudioSystem::Options options;
        options.headless = true;
        options.installDir = temp.path();
        options.audioOut = temp.path() / "out.wav";
        options.audioOutEncoding = platform::WavWriter::Encoding::Float32;
        audio = std::make_unique<platform::AudioSystem>(completions, clock, options);
        audio->install(loop);
        loop.add(platform::FramePhase::Completions, [this](double) { completions.drain(); });
        NativeSounds::setPlayer(std::make_shared<MixerSoundPlayer>(*audio));
        NativeSounds::getInstance().addCache("piano");
        bool loaded = false;
        NativeSounds::getInstance().cacheSounds("piano", {{"l8o4c", "instruments/piano/l8-36.mp3"}},
                                                [&] { loaded = true; });
        for (int i = 0; i < 600 && !loaded; ++i) {
            frame();
        }
        ASSERT_TRUE(loaded);
    }
    void frame() {
        clock.advance(1.0 / 60.0);
        loop.runFrame(1.0 / 60.0);
    }
    std::vector<float> finish(int frames) {
        for (int i = 0; i < frames; ++i) {
            frame();
        }
        audio->closeAudioOut();
        return readFloatWav(temp.path() / "out.wav");
    }

    audio_test::TempDir temp;
    platform::VirtualClock clock;
    platform::CompletionQueue completions;
    platform::FrameLoop loop;
    std::unique_ptr<platform::AudioSystem> audio;
    std::shared_ptr<const platform::PcmBuffer> pcm;
};

TEST_F(MixerNotesTest, TenNotesDueInsideOneBufferKeepTheirOwnSamples) {
    startAudio();
    const double base = clock.nowSeconds() + 0.2;
    std::vector<std::int64_t> starts;
    for (int k = 0; k < 10; ++k) {
        const double due = base + (37.0 * k + 3.0) / kRate; // ten different places inside 512 frames
        NativeSounds::getInstance().playSound("l8o4c", 1.0, due);
        starts.push_back(platform::AudioFormat::secondsToFrames(due));
    }
    const auto out = finish(60);
    // Up to the ninth note the mix is the plain sum of the voices (with the mix's headroom), each on its own
    // sample (the ninth starts cutting the oldest ones, with a short fade).
    double worst = 0.0;
    for (std::int64_t f = starts.front() - 100; f < starts[8]; ++f) {
        double expected = 0.0;
        for (const auto start : starts) {
            const auto i = f - start;
            if (i >= 0 && i < pcm->frames()) {
                expected += pcm->samples[static_cast<std::size_t>(i) * 2] * MIX_HEADROOM;
            }
        }
        worst = std::max(worst, std::abs(expected - out[static_cast<std::size_t>(f) * 2]));
    }
    EXPECT_LT(worst, 1e-4);
}

TEST_F(MixerNotesTest, TheNinthSimultaneousNoteLeavesEightSounding) {
    startAudio();
    const double due = clock.nowSeconds() + 0.2;
    for (int k = 0; k < 9; ++k) {
        NativeSounds::getInstance().playSound("l8o4c", 1.0, due);
    }
    EXPECT_EQ(NativeSounds::getInstance().activeStreams.size(), 8U);
    const auto out = finish(60);
    const auto start = platform::AudioFormat::secondsToFrames(due);
    // Well inside the tone and past the stop's short fade: eight voices' worth of level.
    for (const std::int64_t i : {600, 1000, 5000}) {
        const double one = pcm->samples[static_cast<std::size_t>(i) * 2];
        EXPECT_NEAR(out[static_cast<std::size_t>(start + i) * 2], 8.0 * one * MIX_HEADROOM, 1e-4)
            << "frame " << i;
    }
}

// Eight loud piano notes at full volume, a tile apart at a brisk tempo (a sixteenth at 120 bpm), as
// in normal play: the mix keeps below the limiter, so nothing is squashed or flattened.
TEST_F(MixerNotesTest, EightFullVolumeStreamsOfRealSamplesStayBelowTheCeiling) {
    const fs::path samples = fs::path(KEYRUSH_SOURCE_DIR) / "instruments" / "piano";
    if (!fs::is_directory(samples)) {
        GTEST_SKIP() << "the samples are made by ./setup";
    }
    // The eight loudest eighth-note samples.
    std::vector<std::pair<float, fs::path>> loudest;
    for (const auto& entry : fs::directory_iterator(samples)) {
        if (entry.path().filename().string().rfind("l8-", 0) != 0) {
            continue;
        }
        const auto decoded = platform::Mp3Decoder::decodeFile(entry.path()).pcm;
        ASSERT_TRUE(decoded) << entry.path();
        float peak = 0.0f;
        for (const float v : decoded->samples) {
            peak = std::max(peak, std::fabs(v));
        }
        loudest.emplace_back(peak, entry.path());
    }
    ASSERT_GE(loudest.size(), 8U);
    std::sort(loudest.begin(), loudest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    loudest.resize(8);
    fs::create_directories(temp.path() / "instruments/piano");
    std::vector<NativeSoundCache::Entry> list;
    for (std::size_t k = 0; k < loudest.size(); ++k) {
        const std::string name = "instruments/piano/loud" + std::to_string(k) + ".mp3";
        fs::copy_file(loudest[k].second, temp.path() / name);
        list.push_back({"n" + std::to_string(k), name});
    }
    startAudio();
    bool loaded = false;
    NativeSounds::getInstance().cacheSounds("piano", list, [&] { loaded = true; });
    for (int i = 0; i < 600 && !loaded; ++i) {
        frame();
    }
    ASSERT_TRUE(loaded);
    const double base = clock.nowSeconds() + 0.2;
    for (std::size_t k = 0; k < list.size(); ++k) {
        NativeSounds::getInstance().playSound(list[k].id, 1.0, base + 0.125 * static_cast<double>(k));
    }
    const auto out = finish(300);
    float peak = 0.0f;
    for (const float v : out) {
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GT(peak, 0.2f) << "still clearly heard";
    EXPECT_LT(peak, platform::Mixer::kLimiterThreshold * 0.95f);
}

} // namespace
} // namespace halcyon
