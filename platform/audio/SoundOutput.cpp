/*
 * Plays files by path through the mixer and reports how each playback ended. play() looks the file
 * up in cache_; a decoded sound goes to the mixer at once, otherwise the playback waits in
 * playbacks_ until onDecoded starts it. Ends come together in complete(), reached from a voice's
 * end, a failed start after decoding, or a stop() before the start; it removes the playback and
 * calls its completion. Entries in cache_ are never erased, so pointers to their keys stay valid
 * and decoded sounds stay in memory.
 */
#include "platform/audio/SoundOutput.hpp"

#include "platform/core/CompletionQueue.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

SoundOutput::SoundOutput(Mixer& mixer, CompletionQueue& completions, SampleLibrary& library)
    : mixer_(mixer)
    , completions_(completions)
    , library_(library)
    , log_(library_.log()) {
    playbacks_.reserve(32);
}

// Completions of playbacks still listed are dropped here, not called.
SoundOutput::~SoundOutput() {
    for (const Playback& playback : playbacks_) {
        if (playback.started) {
            mixer_.stop(voiceOf(playback.id), Mixer::kNow, VoiceOwner::SoundOutput);
        }
    }
}

SoundOutput::Cache::value_type* SoundOutput::entryFor(std::string_view relativePath) {
    if (auto it = cache_.find(relativePath); it != cache_.end()) {
        // A file that failed to decode stays refused and is not asked of the library again. A
        // missing file gets no entry, so a later call looks for it anew.
        return it->second.failed ? nullptr : &*it;
    }
    std::string path(relativePath);
    const auto file = library_.fileFor(path);
    if (!file || !library_.hasFile(path)) {
        log_("no sound file: " + path);
        return nullptr;
    }
    auto& cached = *cache_.try_emplace(std::move(path)).first;
    startDecoding(cached.first, *file, cached.second);
    return &cached;
}

void SoundOutput::startDecoding(const std::string& relativePath, const std::filesystem::path& file,
                                Entry& entry) {
    entry.decoding = true;
    library_.request(file, [this, alive = std::weak_ptr<int>(alive_), relativePath](DecodeResult result) {
        if (alive.lock()) {
            onDecoded(relativePath, std::move(result));
        }
    });
}

bool SoundOutput::preload(std::string_view relativePath) {
    // True can also mean that the decode is still running and may yet fail.
    return entryFor(relativePath) != nullptr;
}

bool SoundOutput::isCached(std::string_view relativePath) const {
    const auto it = cache_.find(relativePath);
    return it != cache_.end() && it->second.pcm != nullptr;
}

SoundOutput::PlaybackId SoundOutput::play(std::string_view relativePath, Completion onComplete,
                                          float volume) {
    auto* cached = entryFor(relativePath);
    if (cached == nullptr) {
        return 0;
    }
    const Entry* entry = &cached->second;
    const PlaybackId id = nextPlayback_;
    // Ids run from 1 to 2147483647 and then start at 1 again, passing over 0, which play() returns
    // for a refusal.
    nextPlayback_ = nextPlayback_ == 0x7fffffff ? 1 : nextPlayback_ + 1;
    // A negative, infinite or NaN volume becomes 0: the sound is silent but still runs and reports
    // its end.
    Playback playback{id, &cached->first, std::move(onComplete),
                      std::isfinite(volume) && volume > 0 ? volume : 0.0f, false};
    if (entry->pcm) {
        if (!mixer_.start(voiceOf(id), entry->pcm, playback.volume, playback.volume, Mixer::kNow,
                          VoiceOwner::SoundOutput)) {
            log_("play refused: the mixer's command queue is full");
            return 0;
        }
        playback.started = true;
    }
    playbacks_.push_back(std::move(playback));
    return id;
}

void SoundOutput::onDecoded(const std::string& relativePath, DecodeResult result) {
    Entry& entry = cache_[relativePath];
    entry.decoding = false;
    if (!result.ok()) {
        entry.failed = true;
        log_("decode failed: " + result.error);
    } else {
        entry.pcm = std::move(result.pcm);
    }
    // Playbacks that asked while the file was decoding start now (or end, unplayable).
    std::vector<PlaybackId> unplayable;
    for (Playback& playback : playbacks_) {
        if (playback.started || *playback.path != relativePath) {
            continue;
        }
        if (entry.pcm && mixer_.start(voiceOf(playback.id), entry.pcm, playback.volume, playback.volume,
                                      Mixer::kNow, VoiceOwner::SoundOutput)) {
            playback.started = true;
        } else {
            unplayable.push_back(playback.id);
        }
    }
    // Kept out of the loop above because complete() erases from playbacks_ and runs callbacks that
    // may call play() or stop(), which would break the iteration.
    for (const PlaybackId id : unplayable) {
        complete(id, false);
    }
}

void SoundOutput::stop(PlaybackId playback) {
    const auto it = std::find_if(playbacks_.begin(), playbacks_.end(),
                                 [playback](const Playback& p) { return p.id == playback; });
    if (it == playbacks_.end()) {
        return;
    }
    if (it->started) {
        // The mixer fades it out and reports the end; the completion follows from there.
        mixer_.stop(voiceOf(playback), Mixer::kNow, VoiceOwner::SoundOutput);
        it->stopped = true;
        return;
    }
    // Not started yet: report on the next frame rather than inside the caller's stop().
    it->started = true;
    // With started set although no voice exists, onDecoded passes this playback over, so a decode
    // that ends before the posted call cannot start it. With stopped set, isPlaying() is false at
    // once.
    it->stopped = true;
    std::weak_ptr<int> alive = alive_;
    completions_.post([this, alive, playback] {
        if (alive.lock()) {
            complete(playback, false);
        }
    });
}

void SoundOutput::complete(PlaybackId playback, bool finished) {
    const auto it = std::find_if(playbacks_.begin(), playbacks_.end(),
                                 [playback](const Playback& p) { return p.id == playback; });
    if (it == playbacks_.end()) {
        return;
    }
    // The completion is moved out and the entry erased before the call, since the callback may
    // call play() and make the vector move its elements. A second report for the same id then
    // finds nothing, so each end is told once.
    Completion onComplete = std::move(it->onComplete);
    const bool stopped = it->stopped;
    playbacks_.erase(it);
    if (onComplete) {
        onComplete(playback, finished && !stopped);
    }
}

void SoundOutput::onVoiceEnded(VoiceId voice, bool completed) {
    complete(static_cast<PlaybackId>(voice), completed);
}

bool SoundOutput::isPlaying(PlaybackId playback) const {
    // A playback waiting for its decode counts as playing; a stopped one does not, though it stays
    // listed until its completion is due.
    return std::any_of(playbacks_.begin(), playbacks_.end(),
                       [playback](const Playback& p) { return p.id == playback && !p.stopped; });
}

} // namespace platform
