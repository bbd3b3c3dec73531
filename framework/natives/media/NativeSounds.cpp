/*
 * Keeps several named sample caches in front of one shared low-latency player and limits how many
 * note streams are kept going. The player is put in a static slot first, and the constructor
 * copies it from there; cacheSounds then picks the cache that playSound reads from, so a note
 * asked for before that gets -1 as its stream.
 */
#include "framework/natives/media/NativeSounds.hpp"

#include "framework/utils/ClassRegistry.hpp"

#include <stdexcept>

HALCYON_REGISTER_CLASS(halcyon::NativeSounds, "halcyon.natives.media::NativeSounds")

namespace halcyon {

namespace {
std::shared_ptr<LowLatencySoundPlayer>& playerSlot() {
    static std::shared_ptr<LowLatencySoundPlayer> player;
    return player;
}
} // namespace

void NativeSounds::setPlayer(std::shared_ptr<LowLatencySoundPlayer> player) {
    playerSlot() = std::move(player);
}

NativeSounds::NativeSounds()
    : player_(playerSlot()) {
    if (!player_) {
        throw std::logic_error("NativeSounds needs a sound player: call NativeSounds::setPlayer first");
    }
    player_->setMaxStreams(MAX_STREAMS_ALLOWED);
}

void NativeSounds::addCache(const std::string& id) {
    caches.push_back(std::make_shared<NativeSoundCache>(id, *player_));
}

void NativeSounds::cacheSounds(const std::string& cacheName, std::vector<NativeSoundCache::Entry> list,
                               std::function<void()> onCompleteAction) {
    for (const auto& cache : caches) {
        cache->empty();
    }
    targetCache = nullptr;
    for (const auto& cache : caches) {
        if (cache->id == cacheName) {
            targetCache = cache; // the last match wins
        }
    }
    // The action is copied to a local before each call below, so it may call cacheSounds again and
    // replace onComplete without destroying the function that is running.
    onComplete = std::move(onCompleteAction);
    if (!targetCache) {
        // No cache of that name: nothing can be loaded, but the caller still waits for the end.
        if (auto done = onComplete) {
            done();
        }
        return;
    }
    targetCache->add(std::move(list), [this] {
        if (auto done = onComplete) {
            done();
        }
    });
}

void NativeSounds::playSound(const std::string& serial, double volume, std::optional<double> startSeconds) {
    const int stream = targetCache ? targetCache->playSound(serial, volume, startSeconds) : -1;
    activeStreams.push_back(stream);
    // With a limit of 9, the ninth entry pushes out the oldest, so 8 remain on return; a -1 from a
    // missed note takes a place too.
    if (static_cast<int>(activeStreams.size()) >= MAX_STREAMS_ALLOWED) {
        // The oldest ends where the new note begins.
        player_->stop(activeStreams.front(), startSeconds);
        activeStreams.erase(activeStreams.begin());
    }
}

} // namespace halcyon
