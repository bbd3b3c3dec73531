// keyrush-tool render on a shipped song, checked the way a maintainer would: with sox, and
// by finding the notes' onsets in the audio.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs the command through the shell and gathers its standard output chunk by chunk. Standard
// error is not captured, so a command that reports there has to redirect it itself, as the sox
// calls do with 2>&1. A pipe that cannot be opened gives an empty string, which the JSON parse
// turns into a discarded value and soxStat into -1.
std::string runAndRead(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
        output += buffer.data();
    }
    ::pclose(pipe);
    return output;
}

// Takes the number after the first colon that follows the label; stod skips the padding in
// between. The label must match sox's column spacing exactly, hence the run of blanks in "RMS
// amplitude". A missing label gives -1.
double soxStat(const std::string& stat, const std::string& name) {
    const auto at = stat.find(name);
    return at == std::string::npos ? -1.0 : std::stod(stat.substr(stat.find(':', at) + 1));
}

// The left channel of a 16-bit stereo WAV.
std::vector<double> leftChannel(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> left;
    // Sample data is taken to start at byte 44, after a plain PCM header. Each step of 4 bytes is
    // one frame of two 16-bit samples, and an incomplete last frame is dropped.
    for (std::size_t at = 44; at + 4 <= bytes.size(); at += 4) {
        std::int16_t value = 0;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        // Scales to the range from -1 up to just under 1: -32768 becomes -1.0 and 16384 becomes
        // 0.5.
        left.push_back(value / 32768.0);
    }
    return left;
}

// Attacks: where the energy of the signal's slope jumps well above its recent level.
std::vector<double> onsets(const std::vector<double>& x, int rate) {
    // At the 48000 Hz the caller passes, 48 samples are one millisecond, so an index into energy
    // reads as milliseconds.
    constexpr std::size_t hop = 48;
    std::vector<double> energy;
    // Starts at 1 because the slope needs the sample before. Only whole hops count, so a signal
    // under 50 samples yields no energy and no onsets.
    for (std::size_t i = 1; i + hop < x.size(); i += hop) {
        double sum = 0.0;
        for (std::size_t j = i; j < i + hop; ++j) {
            sum += (x[j] - x[j - 1]) * (x[j] - x[j - 1]);
        }
        energy.push_back(sum);
    }
    std::vector<double> found;
    std::size_t last = 0;
    // Each hop is judged against the 20 before it, so nothing in the first 20 hops can be
    // reported.
    for (std::size_t i = 20; i < energy.size(); ++i) {
        std::vector<double> recent(energy.begin() + static_cast<long>(i) - 20,
                                   energy.begin() + static_cast<long>(i));
        // Partial sorting puts the median at index 10, which a single loud hop barely moves. It
        // reorders its input, hence the copy.
        std::nth_element(recent.begin(), recent.begin() + 10, recent.end());
        // The fixed floor keeps faint noise after silence, where the median is near zero, from
        // counting. The gap keeps one attack from being reported twice: after a hit at hop 500 the
        // next can come at 511.
        if (energy[i] > 8.0 * recent[10] && energy[i] > 1e-4 && (found.empty() || i - last > 10)) {
            found.push_back(static_cast<double>(i * hop) / rate);
            last = i;
        }
    }
    return found;
}

TEST(ToolRenderTest, AShippedSongRendersAudibleUnclippedAndOnItsTickGrid) {
    const fs::path install = KEYRUSH_SOURCE_DIR;
    ASSERT_TRUE(fs::exists(install / "instruments/piano")) << "the samples are made by ./setup";
    const fs::path wav =
        fs::temp_directory_path() / ("keyrush-render-" + std::to_string(::getpid()) + ".wav");
    const std::string command = std::string("'") + KEYRUSH_TOOL_PATH + "' render --config '" +
                                (install / "assets/config.json").string() +
                                "' --song 'Minuet in G' --instrument piano --out '" + wav.string() +
                                "' --install-dir '" + install.string() + "'";
    // With exceptions turned off, bad output becomes a discarded value, so the assertion below can
    // print the command that failed.
    const auto summary = nlohmann::json::parse(runAndRead(command), nullptr, false);
    ASSERT_FALSE(summary.is_discarded()) << command;
    EXPECT_TRUE(summary["missingSamples"].empty());
    EXPECT_GT(summary["notes"].get<int>(), 50);

    const std::string stat = runAndRead("sox '" + wav.string() + "' -n stat 2>&1");
    EXPECT_GT(soxStat(stat, "RMS     amplitude"), 0.02) << stat;
    EXPECT_LT(soxStat(stat, "Maximum amplitude"), 1.0) << stat;

    const double first = summary["firstTickAt"].get<double>();
    const double perTick = summary["secondsPerTick"].get<double>();
    const auto found = onsets(leftChannel(wav), 48000);
    // The loop below would pass on an empty list, so enough onsets must be found first.
    EXPECT_GT(found.size(), 30U);
    for (const double t : found) {
        // Picks the nearest tick, then measures the distance to it in milliseconds. With first
        // 1.0, perTick 0.25 and an onset at 1.505, k is 2, the tick lies at 1.5 and afterGrid is
        // 5.
        const double k = std::round((t - first) / perTick);
        const double afterGrid = (t - (first + k * perTick)) * 1000.0;
        // An attack is found within a hop before its start and while it rises, never between ticks.
        EXPECT_GE(afterGrid, -1.5) << "onset at " << t << " s";
        EXPECT_LE(afterGrid, 15.0) << "onset at " << t << " s";
    }
    fs::remove(wav);
}

// What the tiles play sits clearly on top of the accompaniment in every shipped song: each rendered
// alone on the start instrument, the melody is at least 4 dB louder.
TEST(ToolRenderTest, EveryShippedSongsMelodyIsAtLeastFourDecibelsAboveItsAccompaniment) {
    const fs::path install = KEYRUSH_SOURCE_DIR;
    if (!fs::exists(install / "instruments/piano")) {
        GTEST_SKIP() << "the samples are made by ./setup";
    }
    std::ifstream in(install / "assets/config.json");
    const auto config = nlohmann::json::parse(in);
    const fs::path wav =
        fs::temp_directory_path() / ("keyrush-voices-" + std::to_string(::getpid()) + ".wav");
    // Renders one side of the song and turns its RMS into decibels, so 0.1 becomes -20. Both sides
    // write to the same file, so each is measured before the next is rendered. A silent or
    // unreadable result becomes -200, since it has no logarithm.
    auto levelOf = [&](const std::string& song, const char* voices) {
        const std::string command = std::string("'") + KEYRUSH_TOOL_PATH + "' render --config '" +
                                    (install / "assets/config.json").string() + "' --song '" + song +
                                    "' --instrument piano --voices " + voices + " --out '" + wav.string() +
                                    "' --install-dir '" + install.string() + "' >/dev/null";
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // lambda returns a double.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        const double rms =
            soxStat(runAndRead("sox '" + wav.string() + "' -n stat 2>&1"), "RMS     amplitude");
        return rms > 0.0 ? 20.0 * std::log10(rms) : -200.0;
    };
    for (const auto& [slug, song] : config["songs"].items()) {
        // Without other tracks there is no accompaniment to compare with.
        if (song["otherTracks"].empty()) {
            continue;
        }
        const double melody = levelOf(slug, "melody");
        const double accompaniment = levelOf(slug, "accompaniment");
        // Subtracting decibels compares the ratio of the levels: 4 dB means an RMS about 1.58
        // times as large.
        EXPECT_GE(melody - accompaniment, 4.0)
            << slug << ": melody " << melody << " dB, accompaniment " << accompaniment
            << " dB at backTrackVolumeAdjust " << song["backTrackVolumeAdjust"];
    }
    fs::remove(wav);
}

} // namespace
