#pragma once

#include "platform/audio/PcmBuffer.hpp"
#include "platform/audio/SpscQueue.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

namespace platform {

using VoiceId = std::uint32_t;

// Who started a voice. Each owner counts its ids apart; a stop reaches only its owner's voice and
// an ended voice goes back to the owner that started it.
enum class VoiceOwner : std::uint8_t { None, NotePlayer, SoundOutput };

// Sums voices into the output. The main thread queues starts and stops (each with a
// frame on the audio clock, so a start lands on its exact sample); the render side,
// which may be the audio callback thread, only reads that queue and its own voices.
// Voices that end go back to the main thread with their sound, so the render side
// never frees memory.
class Mixer {
public:
    static constexpr std::size_t kMaxVoices = 64;
    static constexpr std::int64_t kNow = std::numeric_limits<std::int64_t>::min();
    // Stops ramp down over this many frames instead of cutting to silence (a click).
    static constexpr int kStopFadeFrames = 96;
    // Peaks above this are turned down by the limiter; the output never leaves [-1, 1].
    static constexpr float kLimiterThreshold = 0.97f;
    // The limiter sees this far ahead (3 ms) and turns the gain down smoothly before a peak
    // arrives, instead of flattening it. Voices are mixed this far ahead of the output, so a
    // start or stop still lands on its exact frame.
    static constexpr int kLookAheadFrames = 144;

    struct Ended {
        VoiceId id = 0;
        VoiceOwner owner = VoiceOwner::None;
        std::shared_ptr<const PcmBuffer> sound;
        bool completed = false; // played to its last frame (not stopped, not dropped)
    };

    Mixer();

    // Main thread. A start frame before the next unrendered frame (or kNow) starts at
    // the next rendered frame. False when the command queue is full.
    bool start(VoiceId id, std::shared_ptr<const PcmBuffer> sound, float leftGain, float rightGain,
               std::int64_t startFrame = kNow, VoiceOwner owner = VoiceOwner::None);
    // Main thread. Stopping an id that is unknown or already finished does nothing.
    bool stop(VoiceId id, std::int64_t atFrame = kNow, VoiceOwner owner = VoiceOwner::None);
    // Main thread: the next voice that has finished or was stopped.
    std::optional<Ended> popEnded();

    // Render side: fills frames * 2 interleaved samples and advances the audio clock.
    void render(float* out, int frames);

    // Any thread: frames rendered so far, i.e. the audio-clock frame of the next render.
    [[nodiscard]] std::int64_t renderedFrames() const { return rendered_.load(std::memory_order_acquire); }
    // Render side: voices sounding or waiting for their start frame.
    [[nodiscard]] int activeVoices() const;

private:
    enum class CommandType : std::uint8_t { None, Start, Stop };
    struct Command {
        CommandType type = CommandType::None;
        VoiceId id = 0;
        VoiceOwner owner = VoiceOwner::None;
        std::shared_ptr<const PcmBuffer> sound;
        float leftGain = 0.0f;
        float rightGain = 0.0f;
        std::int64_t frame = 0;
    };
    struct Voice {
        VoiceId id = 0;
        VoiceOwner owner = VoiceOwner::None;
        std::shared_ptr<const PcmBuffer> sound;
        float leftGain = 0.0f;
        float rightGain = 0.0f;
        std::int64_t startFrame = 0;
        std::int64_t stopFrame = std::numeric_limits<std::int64_t>::max();
        std::int64_t cursor = 0; // next frame of the sound
        bool active = false;
    };

    // Commands take effect from `from`, the first frame not yet output; frames already mixed
    // ahead are corrected.
    void applyCommands(std::int64_t from);
    // Adds the voice's frames in [from, to) to the mix ahead (or takes them away, sign -1).
    void mixVoice(Voice& voice, std::int64_t from, std::int64_t to, float sign = 1.0f);
    void finish(Voice& voice, bool completed);
    void renderChunk(float* out, int frames);
    [[nodiscard]] float limiterGainFor(std::int64_t frame);
    [[nodiscard]] float& ahead(std::int64_t frame, int channel) {
        return ahead_[static_cast<std::size_t>(frame & (kAheadFrames - 1)) * 2 +
                      static_cast<std::size_t>(channel)];
    }

    static constexpr std::size_t kQueueCapacity = 1024;
    SpscQueue<Command, kQueueCapacity> commands_;
    // Every voice ends once and every voice came from one command, so this never fills.
    SpscQueue<Ended, kQueueCapacity * 2> ended_;
    std::array<Voice, kMaxVoices> voices_{};
    // Output is made in chunks of at most this many frames, whatever the device asks for.
    static constexpr int kChunkFrames = 256;
    static constexpr std::int64_t kAheadFrames = 1024; // a power of two above chunk + look-ahead
    static_assert(kChunkFrames + kLookAheadFrames < kAheadFrames);
    std::array<float, static_cast<std::size_t>(kAheadFrames) * 2> ahead_{}; // the mix, by frame
    std::int64_t mixedUntil_ = 0;                                           // frames mixed ahead so far
    // The limiter: the gain needed over the look-ahead, let go slowly (released_), kept for
    // the last look-ahead of frames (held_) whose average is the gain applied.
    std::array<float, static_cast<std::size_t>(kLookAheadFrames)> held_{};
    double heldSum_ = kLookAheadFrames;
    int heldUnderOne_ = 0;
    float released_ = 1.0f;
    float releaseStep_ = 0.0f;
    std::atomic<std::int64_t> rendered_{0};
};

} // namespace platform
