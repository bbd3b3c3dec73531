#pragma once

#include "platform/audio/AudioLog.hpp"
#include "platform/audio/DecodeResult.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

class CompletionQueue;
class DecodeWorkers;

// Where the note player and the sound output get their sounds, one library for both: a path of
// the install folder is checked (nothing outside it, nothing but a file), decoded on the workers,
// and the result handed back on the main thread, never after the library has gone.
//
// A file is decoded once for everyone who wants it: asks while it decodes wait for that decode,
// and asks while anyone still holds its sound get that same sound. The library itself only
// watches what it handed out, so a sound every user has let go is freed, and asked again it is
// decoded again. A failure is told to every ask that waited and remembered by no one.
// Main thread only.
class SampleLibrary {
public:
    using Decoder = std::function<DecodeResult(const std::filesystem::path&)>;
    using Decoded = std::function<void(DecodeResult)>;

    // An empty decoder decodes MP3; an empty log is the default one.
    SampleLibrary(CompletionQueue& completions, DecodeWorkers& workers, std::filesystem::path installDir,
                  Decoder decoder = {}, AudioLog log = {});
    ~SampleLibrary();
    SampleLibrary(const SampleLibrary&) = delete;
    SampleLibrary& operator=(const SampleLibrary&) = delete;

    // The file a relative path names inside the install folder, or nothing when it leads outside.
    [[nodiscard]] std::optional<std::filesystem::path> fileFor(std::string_view relativePath) const;
    // Whether that file is there.
    [[nodiscard]] bool hasFile(std::string_view relativePath) const;

    // The decoded sound of a file; `decoded` runs later on the main thread, in its turn, even when
    // the sound is already at hand.
    void request(const std::filesystem::path& file, Decoded decoded);
    // A failure reported like a decoded file's: later, on the main thread, in its turn.
    void fail(std::string error, Decoded decoded);

    [[nodiscard]] const AudioLog& log() const { return log_; }

private:
    struct File {
        std::weak_ptr<const PcmBuffer> sound; // what was handed out, while anyone holds it
        std::vector<Decoded> waiting;         // not empty while its decode runs
    };

    void startDecoding(const std::string& key, const std::filesystem::path& file);
    void onDecoded(const std::string& key, DecodeResult result);
    void hand(DecodeResult result, Decoded decoded);
    // Forgets files no one holds, once there are as many again as at the last look.
    void forgetReleased();

    CompletionQueue& completions_;
    DecodeWorkers& workers_;
    std::filesystem::path installDir_;
    Decoder decoder_;
    AudioLog log_;
    std::unordered_map<std::string, File> files_;
    std::size_t nextLook_ = kFirstLook;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    static constexpr std::size_t kFirstLook = 64;
};

} // namespace platform
