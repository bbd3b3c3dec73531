#include "platform/audio/Mixer.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// The limiter lets go of a loud passage over about 80 ms, slow enough not to pump.
constexpr double kReleaseSeconds = 0.08;
} // namespace

Mixer::Mixer()
    : releaseStep_(static_cast<float>(std::exp(-1.0 / (kReleaseSeconds * AudioFormat::kSampleRate)))) {
    held_.fill(1.0f);
}

bool Mixer::start(VoiceId id, std::shared_ptr<const PcmBuffer> sound, float leftGain, float rightGain,
                  std::int64_t startFrame, VoiceOwner owner) {
    if (!sound) {
        return false;
    }
    Command command{CommandType::Start, id, owner, std::move(sound), leftGain, rightGain, startFrame};
    return commands_.push(std::move(command));
}

bool Mixer::stop(VoiceId id, std::int64_t atFrame, VoiceOwner owner) {
    Command command{CommandType::Stop, id, owner, nullptr, 0.0f, 0.0f, atFrame};
    return commands_.push(std::move(command));
}

std::optional<Mixer::Ended> Mixer::popEnded() {
    return ended_.pop();
}

int Mixer::activeVoices() const {
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

void Mixer::applyCommands(std::int64_t from) {
    while (auto command = commands_.pop()) {
        if (command->type == CommandType::Start) {
            auto slot =
                std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.active; });
            if (slot == voices_.end()) {
                // Every voice is busy: the sound is dropped and reported as ended at once.
                ended_.push(Ended{command->id, command->owner, std::move(command->sound), false});
                continue;
            }
            slot->id = command->id;
            slot->owner = command->owner;
            slot->sound = std::move(command->sound);
            slot->leftGain = command->leftGain;
            slot->rightGain = command->rightGain;
            slot->startFrame = std::max(command->frame, from);
            slot->stopFrame = std::numeric_limits<std::int64_t>::max();
            slot->cursor = 0;
            slot->active = true;
            // Frames up to mixedUntil_ are mixed already but not yet heard: the sound joins them.
            mixVoice(*slot, slot->startFrame, mixedUntil_);
        } else if (command->type == CommandType::Stop) {
            for (Voice& voice : voices_) {
                if (!voice.active || voice.id != command->id || voice.owner != command->owner) {
                    continue;
                }
                const std::int64_t at = std::max(command->frame, from);
                if (at >= voice.stopFrame) {
                    continue;
                }
                // What was mixed ahead from the stop on is taken out and mixed again with the fade.
                mixVoice(voice, at, mixedUntil_, -1.0f);
                voice.stopFrame = at;
                if (voice.stopFrame <= voice.startFrame) {
                    finish(voice, false);
                } else {
                    mixVoice(voice, at, mixedUntil_);
                }
            }
        }
    }
}

void Mixer::finish(Voice& voice, bool completed) {
    ended_.push(Ended{voice.id, voice.owner, std::move(voice.sound), completed});
    voice.sound.reset();
    voice.active = false;
}

void Mixer::mixVoice(Voice& voice, std::int64_t from, std::int64_t to, float sign) {
    const bool adding = sign > 0.0f;
    const std::int64_t soundFrames = voice.sound->frames();
    const float* samples = voice.sound->samples.data();
    const std::int64_t fadeEnd = voice.stopFrame == std::numeric_limits<std::int64_t>::max()
                                     ? voice.stopFrame
                                     : voice.stopFrame + kStopFadeFrames;
    const std::int64_t last = std::min({to, voice.startFrame + soundFrames, fadeEnd});
    for (std::int64_t frame = std::max(from, voice.startFrame); frame < last; ++frame) {
        float fade = sign;
        if (frame >= voice.stopFrame) {
            fade *=
                1.0f - static_cast<float>(frame - voice.stopFrame + 1) / static_cast<float>(kStopFadeFrames);
        }
        const auto at = static_cast<std::size_t>(frame - voice.startFrame) * 2;
        ahead(frame, 0) += samples[at] * voice.leftGain * fade;
        ahead(frame, 1) += samples[at + 1] * voice.rightGain * fade;
    }
    if (adding) {
        voice.cursor =
            std::max<std::int64_t>(voice.cursor, std::max<std::int64_t>(0, last - voice.startFrame));
        if (to >= voice.startFrame + soundFrames) {
            finish(voice, true);
        } else if (to >= fadeEnd) {
            finish(voice, false);
        }
    }
}

float Mixer::limiterGainFor(std::int64_t frame) {
    // The loudest frame from here to the end of the look-ahead sets the gain this frame needs;
    // the gain lets go slowly, and the gain applied is its average over the look-ahead, so it
    // has come down smoothly by the time a peak is heard and only the peak reaches the ceiling.
    float loudest = 0.0f;
    for (std::int64_t k = 0; k <= kLookAheadFrames; ++k) {
        loudest = std::max({loudest, std::fabs(ahead(frame + k, 0)), std::fabs(ahead(frame + k, 1))});
    }
    const float needed = loudest > kLimiterThreshold ? kLimiterThreshold / loudest : 1.0f;
    released_ = std::min(needed, 1.0f - (1.0f - released_) * releaseStep_);
    if (released_ > 0.99999f) {
        released_ = 1.0f;
    }
    float& slot = held_[static_cast<std::size_t>(frame % kLookAheadFrames)];
    heldUnderOne_ += (released_ < 1.0f ? 1 : 0) - (slot < 1.0f ? 1 : 0);
    heldSum_ += static_cast<double>(released_) - static_cast<double>(slot);
    slot = released_;
    if (heldUnderOne_ == 0) {
        heldSum_ = kLookAheadFrames; // no rounding left over once all is quiet
    }
    return std::min(1.0f, static_cast<float>(heldSum_ / kLookAheadFrames));
}

void Mixer::renderChunk(float* out, int frames) {
    const std::int64_t blockStart = rendered_.load(std::memory_order_relaxed);
    applyCommands(blockStart);
    const std::int64_t target = blockStart + frames + kLookAheadFrames + 1;
    for (std::int64_t frame = mixedUntil_; frame < target; ++frame) {
        ahead(frame, 0) = 0.0f;
        ahead(frame, 1) = 0.0f;
    }
    const std::int64_t from = mixedUntil_;
    mixedUntil_ = target;
    for (Voice& voice : voices_) {
        if (voice.active) {
            mixVoice(voice, from, target);
        }
    }
    // Most of the time nothing comes near the ceiling: the gain is 1 without looking frame by frame.
    float loudest = 0.0f;
    for (std::int64_t frame = blockStart; frame < target; ++frame) {
        loudest = std::max({loudest, std::fabs(ahead(frame, 0)), std::fabs(ahead(frame, 1))});
    }
    const bool quiet = loudest <= kLimiterThreshold && released_ == 1.0f && heldUnderOne_ == 0;
    for (int i = 0; i < frames; ++i) {
        const std::int64_t frame = blockStart + i;
        const float gain = quiet ? 1.0f : limiterGainFor(frame);
        float left = ahead(frame, 0) * gain;
        float right = ahead(frame, 1) * gain;
        if (!std::isfinite(left) || !std::isfinite(right)) {
            left = 0.0f;
            right = 0.0f;
        }
        // A sound started inside the look-ahead can still arrive too loud: it is held at the ceiling.
        out[static_cast<std::size_t>(i) * 2] = std::clamp(left, -kLimiterThreshold, kLimiterThreshold);
        out[static_cast<std::size_t>(i) * 2 + 1] = std::clamp(right, -kLimiterThreshold, kLimiterThreshold);
    }
    rendered_.store(blockStart + frames, std::memory_order_release);
}

void Mixer::render(float* out, int frames) {
    // Even a call for no frames takes the queued commands.
    int done = 0;
    do {
        const int chunk = std::min(kChunkFrames, frames - done);
        renderChunk(out + static_cast<std::ptrdiff_t>(done) * 2, chunk);
        done += chunk;
    } while (done < frames);
}

} // namespace platform
