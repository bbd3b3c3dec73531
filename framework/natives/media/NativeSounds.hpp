#pragma once

#include "framework/natives/media/LowLatencySoundPlayer.hpp"
#include "framework/natives/media/NativeSoundCache.hpp"
#include "framework/utils/Object.hpp"
#include "framework/utils/Singleton.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace halcyon {

// In front of the low-latency player: one named sample cache per instrument, only one
// of them filled at a time, and the streams started most recently.
class NativeSounds : public Object, public Singleton<NativeSounds> {
public:
    static constexpr int MAX_STREAMS_ALLOWED = 9;

    // The player every instance uses; set before the first getInstance.
    static void setPlayer(std::shared_ptr<LowLatencySoundPlayer> player);

    // Throws std::logic_error when no player was set.
    NativeSounds();

    void addCache(const std::string& id);
    void cacheSounds(const std::string& cacheName, std::vector<NativeSoundCache::Entry> list,
                     std::function<void()> onCompleteAction);
    void playSound(const std::string& serial, double volume = 1.0,
                   std::optional<double> startSeconds = std::nullopt);

    std::vector<std::shared_ptr<NativeSoundCache>> caches;
    std::shared_ptr<NativeSoundCache> targetCache;
    std::function<void()> onComplete;
    std::vector<int> activeStreams;

private:
    std::shared_ptr<LowLatencySoundPlayer> player_;
};

} // namespace halcyon
