#pragma once

#include "framework/natives/media/LowLatencySoundPlayer.hpp"
#include "framework/utils/Object.hpp"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace halcyon {

// One named set of loaded samples: the note serials and the player's ids for them.
class NativeSoundCache : public Object {
public:
    struct Entry {
        std::string id;  // note serial
        std::string url; // sample path in the install directory
    };
    static constexpr std::int64_t FINISH_DELAY_MS = 200;

    NativeSoundCache(std::string cacheId, LowLatencySoundPlayer& player);

    void empty();
    // Loads the list one file after the other, then runs onFinished.
    void add(std::vector<Entry> list, std::function<void()> onFinished);
    // The stream id, or -1 when the note is not in the cache.
    int playSound(const std::string& serial, double volume = 1.0,
                  std::optional<double> startSeconds = std::nullopt);

    [[nodiscard]] bool isLoading() const { return loading_; }
    [[nodiscard]] bool contains(const std::string& serial) const { return cache.contains(serial); }

    std::string id;
    std::map<std::string, int> cache;
    int size = 0;
    std::vector<Entry> queue;

private:
    void loadNext();
    void onLoaded(int soundId);
    void reportProgress() const;
    void finishLater();
    void finish();

    LowLatencySoundPlayer& player_;
    std::size_t nextIndex_ = 0;
    bool loading_ = false;
    std::function<void()> onFinished_;
    std::set<std::string> reportedMissing_;
};

} // namespace halcyon
