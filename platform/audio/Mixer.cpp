#include "platform/audio/Mixer.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// The limiter lets go of a loud passage over about 80 ms, slow enough not to pump.
constexpr double kReleaseSeconds = 0.08;
} // namespace

Mixer::Mixer()
    : envelopeRelease_(static_cast<float>(std::exp(-1.0 / (kReleaseSeconds * AudioFormat::kSampleRate)))) {}

bool Mixer::start(VoiceId id, std::shared_ptr<const PcmBuffer> sound, float leftGain, float rightGain,
                  std::int64_t startFrame) {
    if (!sound) {
        return false;
    }
    Command command{CommandType::Start, id, std::move(sound), leftGain, rightGain, startFrame};
    return commands_.push(std::move(command));
}

bool Mixer::stop(VoiceId id, std::int64_t atFrame) {
    Command command{CommandType::Stop, id, nullptr, 0.0f, 0.0f, atFrame};
    return commands_.push(std::move(command));
}

std::optional<Mixer::Ended> Mixer::popEnded() {
    return ended_.pop();
}

int Mixer::activeVoices() const {
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

void Mixer::applyCommands(std::int64_t blockStart) {
    while (auto command = commands_.pop()) {
        if (command->type == CommandType::Start) {
            auto slot =
                std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.active; });
            if (slot == voices_.end()) {
                // Every voice is busy: the sound is dropped and reported as ended at once.
                ended_.push(Ended{command->id, std::move(command->sound), false});
                continue;
            }
            slot->id = command->id;
            slot->sound = std::move(command->sound);
            slot->leftGain = command->leftGain;
            slot->rightGain = command->rightGain;
            slot->startFrame = std::max(command->frame, blockStart);
            slot->stopFrame = std::numeric_limits<std::int64_t>::max();
            slot->cursor = 0;
            slot->active = true;
        } else if (command->type == CommandType::Stop) {
            for (Voice& voice : voices_) {
                if (voice.active && voice.id == command->id) {
                    const std::int64_t at = std::max(command->frame, blockStart);
                    voice.stopFrame = std::min(voice.stopFrame, at);
                    if (voice.stopFrame <= voice.startFrame) {
                        finish(voice, false);
                    }
                }
            }
        }
    }
}

void Mixer::finish(Voice& voice, bool completed) {
    ended_.push(Ended{voice.id, std::move(voice.sound), completed});
    voice.sound.reset();
    voice.active = false;
}

void Mixer::mixVoice(Voice& voice, float* out, std::int64_t blockStart, int frames) {
    const std::int64_t blockEnd = blockStart + frames;
    if (voice.startFrame >= blockEnd) {
        return;
    }
    const std::int64_t soundFrames = voice.sound->frames();
    const float* samples = voice.sound->samples.data();
    const std::int64_t first = std::max(voice.startFrame, blockStart);
    const std::int64_t fadeEnd = voice.stopFrame == std::numeric_limits<std::int64_t>::max()
                                     ? voice.stopFrame
                                     : voice.stopFrame + kStopFadeFrames;
    for (std::int64_t frame = first; frame < blockEnd; ++frame) {
        if (voice.cursor >= soundFrames || frame >= fadeEnd) {
            finish(voice, voice.cursor >= soundFrames);
            return;
        }
        float fade = 1.0f;
        if (frame >= voice.stopFrame) {
            fade =
                1.0f - static_cast<float>(frame - voice.stopFrame + 1) / static_cast<float>(kStopFadeFrames);
        }
        const auto at = static_cast<std::size_t>(frame - blockStart) * 2;
        const auto from = static_cast<std::size_t>(voice.cursor) * 2;
        out[at] += samples[from] * voice.leftGain * fade;
        out[at + 1] += samples[from + 1] * voice.rightGain * fade;
        ++voice.cursor;
    }
    if (voice.cursor >= soundFrames) {
        finish(voice, true);
    }
}

void Mixer::limit(float* out, int frames) {
    // A peak limiter with instant attack: the gain never lets a sample past the
    // threshold, and below it the mix passes untouched.
    for (int i = 0; i < frames; ++i) {
        float& left = out[static_cast<std::size_t>(i) * 2];
        float& right = out[static_cast<std::size_t>(i) * 2 + 1];
        const float peak = std::max(std::fabs(left), std::fabs(right));
        envelope_ = std::max(peak, envelope_ * envelopeRelease_);
        if (envelope_ > kLimiterThreshold) {
            const float gain = kLimiterThreshold / envelope_;
            left *= gain;
            right *= gain;
        }
        if (!std::isfinite(left) || !std::isfinite(right)) {
            left = 0.0f;
            right = 0.0f;
            envelope_ = 0.0f;
        }
    }
}

void Mixer::render(float* out, int frames) {
    const std::int64_t blockStart = rendered_.load(std::memory_order_relaxed);
    std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
    applyCommands(blockStart);
    for (Voice& voice : voices_) {
        if (voice.active) {
            mixVoice(voice, out, blockStart, frames);
        }
    }
    limit(out, frames);
    rendered_.store(blockStart + frames, std::memory_order_release);
}

} // namespace platform
