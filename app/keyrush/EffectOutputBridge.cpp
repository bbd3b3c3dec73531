/*
 * Forwards interface sounds to the platform's sound output, dropping the callback details the
 * framework does not take.
 */
#include "app/keyrush/EffectOutputBridge.hpp"

#include "platform/audio/SoundOutput.hpp"

namespace keyrush {

bool EffectOutputBridge::preload(const std::string& path) {
    return output_.preload(path);
}

bool EffectOutputBridge::play(const std::string& path, double volume, std::function<void()> onComplete) {
    const auto id = output_.play(
        path,
        [done = std::move(onComplete)](platform::SoundOutput::PlaybackId, bool) {
            // Calling an empty std::function would throw, and a caller may pass none.
            if (done) {
                done();
            }
        },
        static_cast<float>(volume));
    // An id of 0 counts as not played.
    return id != 0;
}

} // namespace keyrush
