#pragma once

#include "platform/audio/AudioLog.hpp"
#include "platform/audio/DecodeResult.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class CompletionQueue;
class DecodeWorkers;

// Where the note player and the sound output get their sounds: a path of the install folder is
// checked (nothing outside it, nothing but a file), decoded on the workers, and the result handed
// back on the main thread, never after the library has gone. Main thread only.
class SampleLibrary {
public:
    using Decoder = std::function<DecodeResult(const std::filesystem::path&)>;
    using Decoded = std::function<void(DecodeResult)>;

    // An empty decoder decodes MP3; an empty log is the default one.
    SampleLibrary(CompletionQueue& completions, DecodeWorkers& workers, std::filesystem::path installDir,
                  Decoder decoder = {}, AudioLog log = {});
    SampleLibrary(const SampleLibrary&) = delete;
    SampleLibrary& operator=(const SampleLibrary&) = delete;

    // The file a relative path names inside the install folder, or nothing when it leads outside.
    [[nodiscard]] std::optional<std::filesystem::path> fileFor(std::string_view relativePath) const;
    // Whether that file is there.
    [[nodiscard]] bool hasFile(std::string_view relativePath) const;

    // Decodes the file on a worker; `decoded` runs later on the main thread.
    void decode(std::filesystem::path file, Decoded decoded);
    // A failure reported like a decoded file's: later, on the main thread, in its turn.
    void fail(std::string error, Decoded decoded);

    [[nodiscard]] const AudioLog& log() const { return log_; }

private:
    CompletionQueue& completions_;
    DecodeWorkers& workers_;
    std::filesystem::path installDir_;
    Decoder decoder_;
    AudioLog log_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace platform
