/*
 * Makes MP3 files from generated tones, decodes them and checks that the known pitch and length
 * come back. One tone goes through a WAV file and lame at 44.1 kHz, so the decoder must also
 * resample; the resampler is then tested alone, there and back. Inputs that hold no audio must
 * give a failed result.
 */
#include "platform/audio/Mp3Decoder.hpp"

#include "AudioFixtures.hpp"
#include "platform/audio/Resampler.hpp"
#include "platform/audio/WavWriter.hpp"
#include "tools/Subprocess.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using platform::Mp3Decoder;

// A tone survives encoding and decoding with its pitch and length (encoder padding removed).
TEST(Mp3Decoder, DecodesPitchAndLength) {
    audio_test::TempDir dir;
    audio_test::writeMp3(dir.path() / "a4.mp3", audio_test::sine(440.0, 1.0));
    const auto result = Mp3Decoder::decodeFile(dir.path() / "a4.mp3");
    ASSERT_TRUE(result.ok()) << result.error;
    // The tolerance is 96 frames at 48000 Hz, far less than one MP3 frame of 1152 samples, so
    // leftover padding would fail here.
    EXPECT_NEAR(result.pcm->seconds(), 1.0, 0.002);
    EXPECT_NEAR(audio_test::pitchHz(*result.pcm, 0.2, 0.8), 440.0, 1.0);
}

// A file at another rate comes out at the mixer rate, same length and pitch.
TEST(Mp3Decoder, OtherRatesAreResampled) {
    audio_test::TempDir dir;
    const auto wav = dir.path() / "tone.wav";
    {
        // The inner scope destroys the writer before lame opens the file.
        platform::WavWriter writer(wav);
        const auto tone = audio_test::sine(330.0, 1.0);
        // Samples are interleaved stereo, so 96000 values are 48000 frames.
        writer.write(tone.data(), static_cast<int>(tone.size() / 2));
    }
    const auto mp3 = dir.path() / "tone44.mp3";
    const auto run = keyrush::tools::Subprocess::run(
        {"lame", "--quiet", "--resample", "44.1", wav.string(), mp3.string()});
    ASSERT_TRUE(run.ok()) << run.error;
    const auto result = Mp3Decoder::decodeFile(mp3);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_NEAR(result.pcm->seconds(), 1.0, 0.01);
    EXPECT_NEAR(audio_test::pitchHz(*result.pcm, 0.2, 0.8), 330.0, 1.0);
}

TEST(Resampler, KeepsPitchAndDuration) {
    const auto converted = platform::Resampler::convert(audio_test::sine(330.0, 1.0), 48000, 44100);
    EXPECT_EQ(converted.size() / 2, 44100u);
    const auto back = platform::Resampler::convert(converted, 44100, 48000);
    EXPECT_EQ(back.size() / 2, 48000u);
    platform::PcmBuffer pcm;
    pcm.samples = back;
    EXPECT_NEAR(audio_test::pitchHz(pcm, 0.2, 0.8), 330.0, 1.0);
}

TEST(Mp3Decoder, FailuresAreResultsNotCrashes) {
    audio_test::TempDir dir;
    std::ofstream(dir.path() / "text.mp3") << "ID3 but nothing else";
    std::ofstream(dir.path() / "empty.mp3").close();
    // A directory exists under the asked path, yet cannot be read as a file.
    std::filesystem::create_directory(dir.path() / "folder.mp3");
    for (const char* name : {"missing.mp3", "text.mp3", "empty.mp3", "folder.mp3"}) {
        const auto result = Mp3Decoder::decodeFile(dir.path() / name);
        EXPECT_FALSE(result.ok()) << name;
        // The error must name the file that failed.
        EXPECT_NE(result.error.find(name), std::string::npos) << result.error;
    }
}
