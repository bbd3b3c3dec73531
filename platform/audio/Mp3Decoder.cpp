/*
 * Turns a whole MP3 file into one PcmBuffer in memory: it checks the path, sets up an mpg123
 * handle, reads the stream chunk by chunk into a stereo vector, then passes that vector through
 * the Resampler. mpg123 is told to put out 32-bit floats at the file's own rate, so rate
 * conversion happens once, at the end. Failures return a DecodeResult whose text names the path
 * and the reason, and the handle is freed on every way out.
 */
#include "platform/audio/Mp3Decoder.hpp"

#include "platform/audio/Resampler.hpp"

#include <mpg123.h>

#include <array>
#include <memory>
#include <mutex>
#include <system_error>

namespace platform {

namespace {

struct HandleDeleter {
    void operator()(mpg123_handle* handle) const {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

// Several workers may decode their first file at the same moment; call_once lets one of them run
// mpg123_init while the others wait for it.
void initOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

std::string describe(const std::filesystem::path& path, const std::string& why) {
    return "cannot decode " + path.string() + ": " + why;
}

} // namespace

DecodeResult Mp3Decoder::decodeFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return DecodeResult::failure(describe(path, "no such file"));
    }
    initOnce();
    int err = MPG123_OK;
    Handle handle(mpg123_new(nullptr, &err));
    if (!handle) {
        return DecodeResult::failure(describe(path, mpg123_plain_strerror(err)));
    }
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    // Clears the accepted formats; the loop then adds float back for each supported rate, in mono
    // and stereo. A 22050 Hz file therefore comes out as floats at 22050 Hz.
    mpg123_format_none(handle.get());
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i) {
        mpg123_format(handle.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    }
    if (mpg123_open(handle.get(), path.c_str()) != MPG123_OK) {
        return DecodeResult::failure(describe(path, mpg123_strerror(handle.get())));
    }
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(handle.get(), &rate, &channels, &encoding) != MPG123_OK) {
        return DecodeResult::failure(describe(path, "not an MP3 stream"));
    }

    std::vector<float> stereo;
    std::array<float, 4608> chunk{};
    for (;;) {
        std::size_t bytes = 0;
        const int status = mpg123_read(handle.get(), chunk.data(), sizeof(chunk), &bytes);
        // The bytes are used before the status is looked at, because a read can deliver its last
        // samples together with MPG123_DONE.
        const std::size_t values = bytes / sizeof(float);
        if (channels == 1) {
            for (std::size_t i = 0; i < values; ++i) {
                stereo.push_back(chunk[i]);
                stereo.push_back(chunk[i]);
            }
        } else {
            stereo.insert(stereo.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(values));
        }
        if (status == MPG123_DONE) {
            break;
        }
        if (status == MPG123_NEW_FORMAT) {
            mpg123_getformat(handle.get(), &rate, &channels, &encoding);
            continue;
        }
        if (status != MPG123_OK) {
            return DecodeResult::failure(describe(path, mpg123_strerror(handle.get())));
        }
    }
    if (stereo.empty()) {
        return DecodeResult::failure(describe(path, "no audio in the file"));
    }
    auto pcm = std::make_shared<PcmBuffer>();
    pcm->samples = Resampler::convert(stereo, static_cast<int>(rate), AudioFormat::kSampleRate);
    return DecodeResult{std::move(pcm), {}};
}

} // namespace platform
