/*
 * Writes the samples to a scratch WAV, lets lame turn that into a scratch MP3 and renames it to
 * the target. Each step that fails ends the work and returns its reason as text, after trying to
 * remove the scratch files made so far.
 */
#include "tools/LameEncoder.hpp"

#include "platform/audio/WavWriter.hpp"
#include "tools/Subprocess.hpp"

#include <system_error>
#include <unistd.h>

namespace keyrush::tools {

std::string LameEncoder::encode(const std::vector<float>& stereo, const std::filesystem::path& mp3) {
    std::error_code ec;
    std::filesystem::create_directories(mp3.parent_path(), ec);
    if (ec) {
        return "cannot create " + mp3.parent_path().string() + ": " + ec.message();
    }
    // Hidden, per process: two runs never write the same scratch file.
    std::string unique(".");
    // For piano.mp3 in process 41 this gives .piano.mp3.41. Staying in the target's folder keeps
    // the final rename within one directory.
    unique.append(mp3.filename().string()).append(".").append(std::to_string(::getpid()));
    const auto wav = mp3.parent_path() / (unique + ".wav");
    const auto partial = mp3.parent_path() / (unique + ".mp3");
    {
        platform::WavWriter writer(wav, platform::WavWriter::Encoding::Pcm16);
        // The writer is given frames, and two floats make one frame.
        writer.write(stereo.data(), static_cast<int>(stereo.size() / 2));
        writer.close();
        if (!writer.ok()) {
            std::filesystem::remove(wav, ec);
            return writer.error();
        }
    }
    // VBR near transparency; lame writes its info tag, so decoders drop the encoder delay.
    const auto result = Subprocess::run({"lame", "--quiet", "--noreplaygain", "-V", "2", "-q", "2",
                                         "--resample", "48", wav.string(), partial.string()});
    // The WAV goes whether lame succeeded or not; a failed removal is not reported.
    std::filesystem::remove(wav, ec);
    if (!result.ok()) {
        std::filesystem::remove(partial, ec);
        return result.error;
    }
    std::filesystem::rename(partial, mp3, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        return "cannot write " + mp3.string() + ": " + ec.message();
    }
    return {};
}

} // namespace keyrush::tools
