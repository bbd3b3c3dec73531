/*
 * Turns files into numbered sounds, and sounds into numbered voices of the mixer. load() takes a
 * request number and asks the library; the answer comes back to onDecoded, waits under that
 * number, and deliverReady turns it into a sound id and tells the listeners. play and stop only
 * queue commands for the mixer and keep live_ in step with them, while onVoiceEnded takes out
 * streams that ran to their end. setMaxStreams has to be called first, since load, play, stop and
 * unload throw until it has.
 */
#include "platform/audio/LowLatencyPlayer.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace platform {

namespace {
// NaN, infinite and negative volumes become 0: the mixer silences a frame that is not finite, so
// one such gain would mute the other voices too. Volumes above 1 pass unchanged.
float cleanVolume(float volume) {
    return std::isfinite(volume) && volume > 0.0f ? volume : 0.0f;
}
} // namespace

LowLatencyPlayer::LowLatencyPlayer(Mixer& mixer, SampleLibrary& library)
    : mixer_(mixer)
    , library_(library)
    , log_(library_.log()) {
    live_.reserve(Mixer::kMaxVoices);
}

LowLatencyPlayer::~LowLatencyPlayer() {
    for (const int stream : live_) {
        mixer_.stop(static_cast<VoiceId>(stream), Mixer::kNow, VoiceOwner::NotePlayer);
    }
}

void LowLatencyPlayer::requireConfigured(const char* operation) const {
    if (maxStreams_ == 0) {
        throw std::logic_error(std::string("LowLatencyPlayer: set the maximum streams before ") + operation);
    }
}

void LowLatencyPlayer::setMaxStreams(int count) {
    if (count < 1 || count > static_cast<int>(Mixer::kMaxVoices)) {
        throw std::invalid_argument("LowLatencyPlayer: maximum streams must be 1 to " +
                                    std::to_string(Mixer::kMaxVoices));
    }
    if (nextRequest_ != 1) {
        throw std::logic_error("LowLatencyPlayer: the maximum streams must be set before any other call");
    }
    maxStreams_ = count;
}

int LowLatencyPlayer::load(const std::string& relativePath) {
    requireConfigured("load");
    const int request = nextRequest_++;
    // The library may answer after the player is gone; the weak pointer then fails to lock and the
    // player is not touched.
    auto decoded = [this, alive = std::weak_ptr<int>(alive_), request, relativePath](DecodeResult result) {
        if (alive.lock()) {
            onDecoded(request, relativePath, std::move(result));
        }
    };
    if (const auto file = library_.fileFor(relativePath)) {
        library_.request(*file, std::move(decoded));
    } else {
        // Reported like any other failure: later, on the main thread, in its turn.
        library_.fail("not a path inside the install directory: " + relativePath, std::move(decoded));
    }
    return request;
}

bool LowLatencyPlayer::fileExists(const std::string& relativePath) const {
    if (!library_.fileFor(relativePath)) {
        // Refused, not missing: said once for each folder (one instrument's samples).
        const std::string folder = std::filesystem::path(relativePath).parent_path().string();
        if (refusedFolders_.insert(folder).second) {
            log_("refused " + relativePath + ": not a path inside the install directory (other files of " +
                 (folder.empty() ? std::string("that place") : folder) + " are refused without a word)");
        }
        return false;
    }
    return library_.hasFile(relativePath);
}

int LowLatencyPlayer::addLoadListener(LoadListener listener) {
    const int token = nextListener_++;
    listeners_.emplace_back(token, std::move(listener));
    return token;
}

void LowLatencyPlayer::removeLoadListener(int token) {
    std::erase_if(listeners_, [token](const auto& entry) { return entry.first == token; });
}

void LowLatencyPlayer::onDecoded(int request, std::string path, DecodeResult result) {
    LoadNotification note;
    note.request = request;
    note.path = std::move(path);
    if (result.ok()) {
        decoded_[request] = std::move(result.pcm);
    } else {
        note.error = result.error;
        log_("load failed: " + result.error);
    }
    // A failure is filed as well: with no entry under its number, every later request would wait
    // behind it.
    ready_[request] = std::move(note);
    deliverReady();
}

// With request 2 decoded before 1, ready_ holds 2 while nextDelivery_ is 1; once 1 arrives, a
// single call sends out both.
void LowLatencyPlayer::deliverReady() {
    // Notifications go out in request order; a file that decoded early waits here.
    for (auto it = ready_.find(nextDelivery_); it != ready_.end(); it = ready_.find(nextDelivery_)) {
        LoadNotification note = std::move(it->second);
        ready_.erase(it);
        ++nextDelivery_;
        if (auto pcm = decoded_.find(note.request); pcm != decoded_.end()) {
            // If request 2 of 3 fails, requests 1 and 3 become sounds 1 and 2: a failure uses up
            // no sound id.
            note.soundId = nextSound_++;
            sounds_[note.soundId] = std::move(pcm->second);
            decoded_.erase(pcm);
        }
        // A listener may subscribe or unsubscribe while being told.
        const auto listeners = listeners_;
        for (const auto& [token, listener] : listeners) {
            // The loop runs over a copy, so this check against the live list skips a listener that
            // an earlier one has just removed; one just added waits for the next notification.
            const bool stillSubscribed = std::any_of(listeners_.begin(), listeners_.end(),
                                                     [t = token](const auto& e) { return e.first == t; });
            if (stillSubscribed) {
                listener(note);
            }
        }
    }
}

int LowLatencyPlayer::play(int soundId, float leftVolume, float rightVolume,
                           std::optional<double> startSeconds) {
    requireConfigured("play");
    const auto sound = sounds_.find(soundId);
    if (sound == sounds_.end()) {
        return -1;
    }
    const std::int64_t startFrame = startSeconds ? AudioFormat::secondsToFrames(*startSeconds) : Mixer::kNow;
    if (static_cast<int>(live_.size()) >= maxStreams_) {
        // Cut the oldest exactly where the new one begins, so the count never exceeds the limit.
        mixer_.stop(static_cast<VoiceId>(live_.front()), startFrame, VoiceOwner::NotePlayer);
        // With a limit of 2 and streams 5 and 6 live, starting 7 leaves 6 and 7. Stream 5 counts
        // as gone from here on, even if its cut lies in the future.
        live_.erase(live_.begin());
    }
    const VoiceId stream = nextStream_;
    // Stream ids are positive ints (-1 is the caller's "nothing played").
    nextStream_ = nextStream_ == 0x7fffffffu ? 1 : nextStream_ + 1;
    if (!mixer_.start(stream, sound->second, cleanVolume(leftVolume), cleanVolume(rightVolume), startFrame,
                      VoiceOwner::NotePlayer)) {
        log_("play refused: the mixer's command queue is full");
        return -1;
    }
    live_.push_back(static_cast<int>(stream));
    return static_cast<int>(stream);
}

void LowLatencyPlayer::stop(int streamId, std::optional<double> atSeconds) {
    requireConfigured("stop");
    const auto it = std::find(live_.begin(), live_.end(), streamId);
    if (it == live_.end()) {
        return;
    }
    mixer_.stop(static_cast<VoiceId>(streamId),
                atSeconds ? AudioFormat::secondsToFrames(*atSeconds) : Mixer::kNow, VoiceOwner::NotePlayer);
    // isPlaying() is false from now on, even when the stop is set for a later time, and a second
    // stop for this stream changes nothing.
    live_.erase(it);
}

void LowLatencyPlayer::unload(int soundId) {
    requireConfigured("unload");
    // Voices still playing it keep their own reference until they end.
    sounds_.erase(soundId);
}

bool LowLatencyPlayer::isPlaying(int streamId) const {
    return std::find(live_.begin(), live_.end(), streamId) != live_.end();
}

// A stream already taken out by stop() or by the cut in play() can still have its voice end later;
// its id is not found then and nothing happens.
void LowLatencyPlayer::onVoiceEnded(VoiceId voice) {
    const auto it = std::find(live_.begin(), live_.end(), static_cast<int>(voice));
    if (it != live_.end()) {
        live_.erase(it);
    }
}

} // namespace platform
