/*
 * Shares decoded sounds by file path. A request is answered from a sound still in use, joins a
 * running decode, or starts a new one; the decoder runs on a worker, its result is posted to the
 * completion queue, and onDecoded passes it to the waiting callbacks. The map and its waiting
 * lists are touched only by main-thread code, so they need no lock. Posted work checks a weak_ptr
 * to alive_ before it touches the library.
 */
#include "platform/audio/SampleLibrary.hpp"

#include "platform/audio/DecodeWorkers.hpp"
#include "platform/audio/Mp3Decoder.hpp"
#include "platform/core/CompletionQueue.hpp"
#include "platform/core/SafePath.hpp"

#include <algorithm>

namespace platform {

SampleLibrary::SampleLibrary(CompletionQueue& completions, DecodeWorkers& workers,
                             std::filesystem::path installDir, Decoder decoder, AudioLog log)
    : completions_(completions)
    , workers_(workers)
    , installDir_(std::move(installDir))
    , decoder_(decoder ? std::move(decoder) : Decoder(&Mp3Decoder::decodeFile))
    , log_(log ? std::move(log) : defaultAudioLog()) {}

SampleLibrary::~SampleLibrary() = default;

std::optional<std::filesystem::path> SampleLibrary::fileFor(std::string_view relativePath) const {
    return SafePath::resolveFile(installDir_, relativePath);
}

bool SampleLibrary::hasFile(std::string_view relativePath) const {
    const auto file = fileFor(relativePath);
    std::error_code ec;
    return file && std::filesystem::is_regular_file(*file, ec);
}

void SampleLibrary::request(const std::filesystem::path& file, Decoded decoded) {
    // Normalising the text makes dir/./a.mp3 and dir/a.mp3 one entry, so they share a decode.
    std::string key = file.lexically_normal().string();
    if (const auto it = files_.find(key); it != files_.end()) {
        File& known = it->second;
        if (!known.waiting.empty()) {
            known.waiting.push_back(std::move(decoded));
            return;
        }
        if (auto sound = known.sound.lock()) {
            hand(DecodeResult{std::move(sound), {}}, std::move(decoded));
            return;
        }
    } else {
        forgetReleased();
    }
    File& entry = files_[key];
    entry.sound.reset();
    entry.waiting.push_back(std::move(decoded));
    startDecoding(key, file);
}

void SampleLibrary::startDecoding(const std::string& key, const std::filesystem::path& file) {
    std::weak_ptr<int> alive = alive_;
    // On the worker the job uses only its own copies and the queue reference, not this, since the
    // library may be destroyed while a decode runs. The queue therefore has to outlive the
    // workers' jobs.
    workers_.submit([this, alive, key, file, decoder = decoder_, &completions = completions_] {
        DecodeResult result = decoder(file);
        completions.post([this, alive, key, result = std::move(result)]() mutable {
            if (alive.lock()) {
                onDecoded(key, std::move(result));
            }
        });
    });
}

void SampleLibrary::onDecoded(const std::string& key, DecodeResult result) {
    const auto it = files_.find(key);
    if (it == files_.end()) {
        return;
    }
    // The list is moved out first: a callback may call request() again, which can add to files_ or
    // erase from it. An empty list also marks the decode as over.
    std::vector<Decoded> waiting = std::move(it->second.waiting);
    if (result.ok()) {
        it->second.sound = result.pcm;
        it->second.waiting.clear();
    } else {
        files_.erase(it); // the next ask tries the file again
    }
    // A waiter may ask for more (the next file of a list) or let the library go while being told.
    const std::weak_ptr<int> alive = alive_;
    for (Decoded& told : waiting) {
        if (!alive.lock()) {
            return;
        }
        told(result);
    }
}

void SampleLibrary::hand(DecodeResult result, Decoded decoded) {
    std::weak_ptr<int> alive = alive_;
    completions_.post([alive, result = std::move(result), decoded = std::move(decoded)]() mutable {
        if (alive.lock()) {
            decoded(std::move(result));
        }
    });
}

void SampleLibrary::fail(std::string error, Decoded decoded) {
    hand(DecodeResult::failure(std::move(error)), std::move(decoded));
}

void SampleLibrary::forgetReleased() {
    if (files_.size() < nextLook_) {
        return;
    }
    std::erase_if(files_, [](const auto& entry) {
        return entry.second.waiting.empty() && entry.second.sound.expired();
    });
    // If 64 entries trigger the first look and 40 survive, the next look comes at 80; if 10
    // survive, it stays at 64. Sweeps thus stay rare as the map grows.
    nextLook_ = std::max(kFirstLook, files_.size() * 2);
}

} // namespace platform
