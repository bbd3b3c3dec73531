// Interface sounds through the pool, the mixer output adapter and the ordinary output, run
// headless: once a sound has been heard, playing it again allocates nothing.
#include "framework/natives/media/AudioPool.hpp"
#include "framework/natives/media/PlatformSoundAdapters.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/CompletionQueue.hpp"
#include "platform/core/FrameLoop.hpp"
#include "tests/support/AllocationCounter.hpp"

#include "../platform_audio/AudioFixtures.hpp"

#include <gtest/gtest.h>

namespace halcyon {
namespace {

// Paths past the short-string buffer, as the game's are, so a copy would show.
constexpr const char* kClick = "assets/ui-sounds/button-click-long-name.mp3";
constexpr const char* kBonus = "assets/ui-sounds/bonus-coin-long-name.mp3";

class InterfaceSoundAllocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        SingletonRegistry::instance().resetAll();
        audio_test::writeMp3(temp.path() / kClick, audio_test::sine(660.0, 0.05));
        audio_test::writeMp3(temp.path() / kBonus, audio_test::sine(880.0, 0.05));
        platform::AudioSystem::Options options;
        options.headless = true;
        options.installDir = temp.path();
        audio = std::make_unique<platform::AudioSystem>(completions, clock, options);
        audio->install(loop);
        loop.add(platform::FramePhase::Completions, [this](double) { completions.drain(); });
        AudioPool::setOutput(std::make_shared<MixerEffectOutput>(*audio));
    }
    void TearDown() override {
        SingletonRegistry::instance().resetAll();
        AudioPool::setOutput(nullptr);
        audio.reset();
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            clock.advance(1.0 / 60.0);
            loop.runFrame(1.0 / 60.0);
        }
    }

    audio_test::TempDir temp;
    platform::VirtualClock clock;
    platform::CompletionQueue completions;
    platform::FrameLoop loop;
    std::unique_ptr<platform::AudioSystem> audio;
};

TEST_F(InterfaceSoundAllocationTest, ASoundHeardBeforePlaysAgainWithoutAllocating) {
    auto& pool = AudioPool::getInstance();
    SoundEffects& effects = pool;
    // First hearings: the files decode, the pools and lists grow.
    for (const char* path : {kClick, kBonus, kBonus}) {
        effects.play(path);
    }
    frames(30);
    ASSERT_TRUE(pool.playingEffects.empty());
    ASSERT_EQ(pool.idleCount(kClick), 1U);
    ASSERT_EQ(pool.idleCount(kBonus), 2U);

    const auto before = allocation_counter::count();
    for (int round = 0; round < 3; ++round) {
        effects.play(kClick);
        effects.play(kBonus);
        effects.play(kBonus);
        EXPECT_EQ(pool.playingEffects.size(), 3U) << round;
        EXPECT_EQ(audio->soundOutput().playing(), 3) << round;
        frames(30);
        EXPECT_TRUE(pool.playingEffects.empty()) << round;
    }
    EXPECT_EQ(allocation_counter::count() - before, 0U);
    // Every instance came back to its own sound's pool.
    EXPECT_EQ(pool.idleCount(kClick), 1U);
    EXPECT_EQ(pool.idleCount(kBonus), 2U);
}

} // namespace
} // namespace halcyon
