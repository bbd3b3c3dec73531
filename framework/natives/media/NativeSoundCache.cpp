/*
 * Loads a list of note samples through the low-latency player and maps each serial to the sound id
 * it received. add() requests the files, onLoaded() pairs the answers with the requests in order,
 * and advance() walks the list as far as the answers allow, reporting progress to the game. The
 * end of the list leads to finish(), which runs the caller's callback; playSound() then looks up
 * serials in the map.
 */
#include "framework/natives/media/NativeSoundCache.hpp"

#include "framework/Core.hpp"
#include "framework/templates/Game.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "platform/time/TimerScheduler.hpp"

#include <set>

HALCYON_REGISTER_CLASS(halcyon::NativeSoundCache, "halcyon.natives.media::NativeSoundCache")

namespace halcyon {

NativeSoundCache::NativeSoundCache(std::string cacheId, LowLatencySoundPlayer& player)
    : id(std::move(cacheId))
    , player_(player) {
    Core::getInstance().log(*this, "Creating with id: " + id);
}

void NativeSoundCache::empty() {
    Core::getInstance().log(*this, "Emptying cache with id: " + id);
    std::set<int> unloaded; // serials that share a file share its sound
    for (const auto& [serial, soundId] : cache) {
        // Negative ids mark files that could not be decoded and hold nothing to unload.
        if (soundId >= 0 && unloaded.insert(soundId).second) {
            player_.unload(soundId);
        }
    }
    cache.clear();
    size = 0;
}

void NativeSoundCache::add(std::vector<Entry> list, std::function<void()> onFinished) {
    queue = std::move(list);
    onFinished_ = std::move(onFinished);
    nextIndex_ = 0;
    loading_ = true;
    anyLoaded_ = false;
    // Marks requests still open from an earlier list as outdated. They stay in requests_, because
    // their answers may still arrive first and must be matched in order.
    ++generation_;
    answered_.clear();
    skipped_.assign(queue.size(), false);
    player_.setLoadListener([this](int soundId) { onLoaded(soundId); });
    std::set<std::string> asked;
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const Entry& entry = queue[i];
        const bool exists = player_.fileExists(entry.url);
        // Said once per file: every song selection would otherwise repeat it for every note.
        if (!exists && reportedMissing_.insert(entry.url).second) {
            Core::getInstance().print("[NativeSoundCache] Missing sample file: " + entry.url);
        }
        if (!exists || cache.contains(entry.id)) {
            skipped_[i] = true;
            continue;
        }
        // Entries sharing a file lead to one request, and its answer serves them all.
        if (asked.insert(entry.url).second) {
            // Queued before the call, so an answer that comes during load() finds its request.
            requests_.push_back(Request{entry.url, generation_});
            player_.load(entry.url);
        }
    }
    advance();
}

void NativeSoundCache::advance() {
    while (nextIndex_ < queue.size()) {
        const Entry& entry = queue[nextIndex_];
        if (skipped_[nextIndex_] || cache.contains(entry.id)) {
            // Skipped entries (missing files, serials already held) go on at once.
            Core::getInstance().log(*this, "Sound: " + entry.id + "has already been loaded!");
            ++nextIndex_;
            reportProgress();
            continue;
        }
        const auto answer = answered_.find(entry.url);
        if (answer == answered_.end()) {
            // The list is taken strictly in order. For files x, y, x, the answer for x stores the
            // first entry and stops here; the answer for y then stores the other two.
            return; // wait for the notification
        }
        ++size;
        // A failed decode is stored as -1 and counts as handled, so one bad file does not hold up
        // the list.
        cache[entry.id] = answer->second;
        ++nextIndex_;
        anyLoaded_ = true;
        reportProgress();
        Core::getInstance().log(*this, "Loaded native sound for id: " + entry.id + "(" +
                                           std::to_string(nextIndex_) + "/" + std::to_string(queue.size()) +
                                           ")");
        if (nextIndex_ >= queue.size()) {
            finish();
            return;
        }
    }
    if (queue.empty()) {
        // Nothing to load: the callers still wait for the completion, so it comes as after a skip.
        reportProgress();
    }
    if (!anyLoaded_ || nextIndex_ >= queue.size()) {
        // Reached when the list is empty or its last entry was skipped; a list ending on a loaded
        // sound finishes directly above.
        finishLater();
    }
}

void NativeSoundCache::finishLater() {
    // A little later, so the last progress report is seen before whatever follows.
    if (auto* timers = Core::getInstance().timers()) {
        timers->callLater(FINISH_DELAY_MS, shared_from_this(), [this] { finish(); });
    } else {
        finish();
    }
}

void NativeSoundCache::onLoaded(int soundId) {
    if (requests_.empty()) {
        return;
    }
    const Request request = std::move(requests_.front());
    requests_.pop_front();
    if (!loading_ || request.generation != generation_) {
        if (soundId >= 0) {
            // No serial will refer to this sound, so it is released here.
            player_.unload(soundId); // an answer for a list given up
        }
        return;
    }
    answered_[request.url] = soundId;
    advance();
}

void NativeSoundCache::reportProgress() const {
    const double share =
        queue.empty() ? 1.0 : static_cast<double>(nextIndex_) / static_cast<double>(queue.size());
    // Truncated, so 2 of 3 entries give 66, and 100 is reported only when the whole list is done.
    const int percent = static_cast<int>(share * 100.0);
    if (Game* game = Core::getInstance().game()) {
        game->onNativeSoundLoadProgress(percent);
    }
}

void NativeSoundCache::finish() {
    // Lets a list finish once, even if a delayed call arrives after it has ended.
    if (!loading_) {
        return;
    }
    loading_ = false;
    auto& core = Core::getInstance();
    core.log(*this, "Finished loading all sounds!");
    core.log(*this, "Cache [" + id + "] size is: " + std::to_string(size));
    player_.setLoadListener(nullptr);
    if (auto done = std::move(onFinished_)) {
        // The callback is moved out and the state closed before it runs, so it may call add() and
        // install a new list, listener and callback.
        onFinished_ = nullptr;
        done();
    }
}

int NativeSoundCache::playSound(const std::string& serial, double volume,
                                std::optional<double> startSeconds) {
    const auto it = cache.find(serial);
    // Unknown serials and samples that failed to decode both give -1, and the player is not
    // called.
    if (it == cache.end() || it->second < 0) {
        return -1;
    }
    return player_.play(it->second, volume, volume, startSeconds);
}

} // namespace halcyon
