#pragma once

#include "framework/natives/media/LowLatencySoundPlayer.hpp"
#include "framework/utils/Object.hpp"

#include <cstdint>
#include <deque>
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
    // Loads the list, then runs onFinished. Every file is asked for at once (the player decodes
    // them side by side and answers in the order asked; a file several serials share is asked
    // for once); progress is still reported once per entry, in the list's order.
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
    struct Request {
        std::string url;
        std::uint64_t generation = 0; // the add() it belongs to
    };
    // Goes through the list as far as its answers allow.
    void advance();
    void onLoaded(int soundId);
    void reportProgress() const;
    void finishLater();
    void finish();

    LowLatencySoundPlayer& player_;
    std::size_t nextIndex_ = 0;
    bool loading_ = false;
    bool anyLoaded_ = false;
    std::uint64_t generation_ = 0;
    std::deque<Request> requests_;        // asked for, answers still to come, in order
    std::map<std::string, int> answered_; // url -> sound id, for this add()
    std::vector<bool> skipped_;           // entries with no file, or already held
    std::function<void()> onFinished_;
    std::set<std::string> reportedMissing_;
};

} // namespace halcyon
