#pragma once

#include "framework/natives/SoundEffects.hpp"
#include "framework/natives/media/EffectOutput.hpp"
#include "framework/utils/Object.hpp"
#include "framework/utils/Singleton.hpp"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace halcyon {

// Interface sounds with pools of ready instances: each sound's pool grows to the largest
// number of its playbacks heard at once.
class AudioPool : public Object, public Singleton<AudioPool>, public SoundEffects {
public:
    struct Instance {
        std::string name;
    };

    // The output every instance uses; set before the first getInstance (none plays nothing).
    static void setOutput(std::shared_ptr<EffectOutput> output);

    AudioPool();

    void playEffect(std::string_view path);
    void cacheEffect(std::string_view path, int count = 1);
    void play(std::string_view path) override { playEffect(path); }

    [[nodiscard]] std::size_t idleCount(std::string_view path) const;
    [[nodiscard]] const std::shared_ptr<EffectOutput>& output() const { return output_; }

    bool enabled = true;
    std::map<std::string, std::vector<std::shared_ptr<Instance>>, std::less<>> effectsPool;
    std::vector<std::shared_ptr<Instance>> playingEffects;

private:
    // The sound's idle list, made on its first use.
    std::vector<std::shared_ptr<Instance>>& idleFor(std::string_view path);
    void start(const std::shared_ptr<Instance>& instance);

    std::shared_ptr<EffectOutput> output_;
};

} // namespace halcyon
