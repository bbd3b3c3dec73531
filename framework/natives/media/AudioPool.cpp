/*
 * Plays interface sounds through a shared output and reuses the instance objects that stand for
 * playbacks. Playing takes an idle instance of the sound or makes one, lists it in playingEffects
 * and starts it; the output's completion moves it back to the idle list of its path.
 */
#include "framework/natives/media/AudioPool.hpp"

#include "framework/utils/ClassRegistry.hpp"

#include <algorithm>

HALCYON_REGISTER_CLASS(halcyon::AudioPool, "halcyon.controllers::AudioPool")

namespace halcyon {

namespace {
std::shared_ptr<EffectOutput>& outputSlot() {
    static std::shared_ptr<EffectOutput> output;
    return output;
}

// Plays nothing, for runs that have no sound output at all.
class NoEffectOutput final : public EffectOutput {
public:
    bool preload(std::string_view) override { return false; }
    bool play(std::string_view, double, Completion) override { return false; }
};
} // namespace

void AudioPool::setOutput(std::shared_ptr<EffectOutput> output) {
    // Affects only pools constructed afterwards, since the constructor copies the pointer.
    outputSlot() = std::move(output);
}

AudioPool::AudioPool()
    : output_(outputSlot() ? outputSlot() : std::make_shared<NoEffectOutput>()) {}

std::vector<std::shared_ptr<AudioPool::Instance>>& AudioPool::idleFor(std::string_view path) {
    // Searches with the string_view itself, so a key string is built only the first time a path is
    // used.
    if (const auto it = effectsPool.find(path); it != effectsPool.end()) {
        return it->second;
    }
    return effectsPool.try_emplace(std::string(path)).first->second;
}

void AudioPool::playEffect(std::string_view path) {
    if (!enabled) {
        return;
    }
    auto& idle = idleFor(path);
    if (idle.empty()) {
        start(std::make_shared<Instance>(Instance{std::string(path)}));
        return;
    }
    auto instance = idle.back();
    idle.pop_back();
    start(instance);
}

void AudioPool::start(const std::shared_ptr<Instance>& instance) {
    const std::weak_ptr<Object> self = weak_from_this();
    // Listed before it starts, so even an output that reports the end at once finds it here.
    playingEffects.push_back(instance);
    const bool granted = output_->play(instance->name, 1.0, [this, self, instance] {
        // The output may report the end after the pool is gone; the weak pointer is checked before
        // any member is touched.
        if (self.expired()) {
            return;
        }
        const auto it = std::find(playingEffects.begin(), playingEffects.end(), instance);
        if (it != playingEffects.end()) {
            playingEffects.erase(it);
        }
        idleFor(instance->name).push_back(instance);
    });
    if (!granted) {
        // A refused playback must not have run its completion: the instance has to be listed
        // still, as erasing at end() is undefined.
        playingEffects.erase(std::find(playingEffects.begin(), playingEffects.end(), instance));
    }
}

void AudioPool::cacheEffect(std::string_view path, int count) {
    if (!enabled) {
        return;
    }
    auto& idle = idleFor(path);
    // Fills only an empty idle list, so repeated calls do not pile up instances.
    if (!idle.empty()) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        output_->preload(path);
        idle.push_back(std::make_shared<Instance>(Instance{std::string(path)}));
    }
}

std::size_t AudioPool::idleCount(std::string_view path) const {
    const auto it = effectsPool.find(path);
    return it != effectsPool.end() ? it->second.size() : 0;
}

} // namespace halcyon
