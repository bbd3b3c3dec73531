#include "platform/audio/SampleLibrary.hpp"

#include "platform/audio/DecodeWorkers.hpp"
#include "platform/audio/Mp3Decoder.hpp"
#include "platform/core/CompletionQueue.hpp"
#include "platform/core/SafePath.hpp"

namespace platform {

SampleLibrary::SampleLibrary(CompletionQueue& completions, DecodeWorkers& workers,
                             std::filesystem::path installDir, Decoder decoder, AudioLog log)
    : completions_(completions)
    , workers_(workers)
    , installDir_(std::move(installDir))
    , decoder_(decoder ? std::move(decoder) : Decoder(&Mp3Decoder::decodeFile))
    , log_(log ? std::move(log) : defaultAudioLog()) {}

std::optional<std::filesystem::path> SampleLibrary::fileFor(std::string_view relativePath) const {
    return SafePath::resolveFile(installDir_, relativePath);
}

bool SampleLibrary::hasFile(std::string_view relativePath) const {
    const auto file = fileFor(relativePath);
    std::error_code ec;
    return file && std::filesystem::is_regular_file(*file, ec);
}

void SampleLibrary::decode(std::filesystem::path file, Decoded decoded) {
    std::weak_ptr<int> alive = alive_;
    workers_.submit([alive, file = std::move(file), decoder = decoder_, decoded = std::move(decoded),
                     &completions = completions_]() mutable {
        DecodeResult result = decoder(file);
        completions.post([alive, result = std::move(result), decoded = std::move(decoded)]() mutable {
            if (alive.lock()) {
                decoded(std::move(result));
            }
        });
    });
}

void SampleLibrary::fail(std::string error, Decoded decoded) {
    std::weak_ptr<int> alive = alive_;
    completions_.post([alive, error = std::move(error), decoded = std::move(decoded)]() mutable {
        if (alive.lock()) {
            decoded(DecodeResult::failure(error));
        }
    });
}

} // namespace platform
